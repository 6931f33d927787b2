#pragma once

#include <cstdint>

#include "core/timing.h"

// Until the first line, the hold and the dwell compare with these game-timer stamps.
constexpr int32_t kNearMissStampStart = 0;
constexpr int32_t kNearMissLatchStampStart = 0;

struct LawNearMissState {
    bool nearMissReady = true;
    int32_t nearMissStamp = kNearMissStampStart;
    bool nearMissDrawArmed = true;
    int32_t nearMissDraw = 0;
    DwellLatch nearMissLatch{true, kNearMissLatchStampStart};  // 750 ms
};

// Block 7: a bullet within 1.5 m of the player.
void lawNearMissLines(LawNearMissState& state);
