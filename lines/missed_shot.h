#pragma once

#include <cstdint>

#include "core/timing.h"

struct MissedShotState {
    bool aimRefreshDue = true;
    int32_t aimRefreshStamp = 0;  // game ms of the last aim re-query here
    DwellLatch missLatch;
};

// A shot at the aimed-at foe that misses.
void missedShotLines(MissedShotState& state);
