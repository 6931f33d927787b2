#pragma once

#include <cstdint>

#include "core/timing.h"

// Until the first line, the hold and the dwell compare with these game-timer stamps.
// The trigger starts ready, so before the first line the rest's stamp only decides when the
// draw is refreshed. The dwell's stamp lies half the timer's range behind the script's start
// (the loop's setup moves it there), which reads as "not yet" for 2^31 ms of play wherever the
// game timer stood at load: a stamp of 0, or one fixed on the timer, would let the first
// qualifying enemy of a session set off the line at once, with no bullet anywhere.
constexpr int32_t kNearMissStampStart = 0;
constexpr int32_t kNearMissLatchStampStart = INT32_MIN;

struct LawNearMissState {
    bool nearMissReady = true;
    int32_t nearMissStamp = kNearMissStampStart;
    bool nearMissDrawArmed = true;
    int32_t nearMissDraw = 0;
    DwellLatch nearMissLatch{true, kNearMissLatchStampStart};
};

// A bullet within 1.5 m of the player.
void lawNearMissLines(LawNearMissState& state);
