#pragma once

#include <cstdint>

#include "core/timing.h"

struct GangEngagementState {
    bool engageHold = false;
    int32_t engageStamp = 0;  // game ms of the last line; read only while engageHold is set
    bool engageDrawArmed = true;
    int32_t engageDraw = 0;
    DwellLatch engageLatch;
};

// A companion near and several enemies in view.
void gangEngagementLine(GangEngagementState& state);
