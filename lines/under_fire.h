#pragma once

#include <cstdint>

#include "core/timing.h"

// Until the first firing, the hold and the dwell compare with these game-timer stamps.
constexpr int32_t kUnderFireStampStart = 0;
constexpr int32_t kUnderFireLatchStampStart = 0;

struct UnderFireState {
    bool underFireReady = true;
    int32_t underFireStamp = kUnderFireStampStart;
    bool underFireDrawArmed = true;
    int32_t underFireDraw = 0;
    DwellLatch underFireLatch{true, kUnderFireLatchStampStart};  // 750 ms
};

// Block 6: bullets near or far in a long gunfight.
void underFireLines(UnderFireState& state);
