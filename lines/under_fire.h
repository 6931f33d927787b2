#pragma once

#include <cstdint>

#include "core/timing.h"

// Until the first firing, the hold and the dwell compare with these game-timer stamps.
// The trigger starts ready, so before the first firing the rest's stamp only decides when the
// draw is refreshed. The dwell's stamp lies half the timer's range behind the script's start
// (the loop's setup moves it there), which reads as "not yet" for 2^31 ms of play wherever the
// game timer stood at load: a stamp of 0, or one fixed on the timer, would let the first
// qualifying enemy of a session set off the line at once, with no bullet anywhere.
constexpr int32_t kUnderFireStampStart = 0;
constexpr int32_t kUnderFireLatchStampStart = INT32_MIN;

struct UnderFireState {
    bool underFireReady = true;
    int32_t underFireStamp = kUnderFireStampStart;
    bool underFireDrawArmed = true;
    int32_t underFireDraw = 0;
    DwellLatch underFireLatch{true, kUnderFireLatchStampStart};
};

// Bullets near or far in a long gunfight.
void underFireLines(UnderFireState& state);
