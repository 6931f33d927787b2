#pragma once

#include <cstdint>

#include "core/timing.h"

struct AngeredState {
    bool angerArmed = true;
    int32_t angerHoldStamp = 0;  // game ms of the last firing
    bool angerPending = false;
    int32_t angerDraw = 0;
    DwellLatch angerLatch;
};

// Pressed by bullets while in cover or reloading.
void angeredInCoverLine(AngeredState& state);
