#pragma once

#include "core/timing.h"

struct PsychingState {
    bool psychArmed = true;
    bool psychPending = false;
    DwellLatch psychLatch;  // 1000 ms
};

// Block 10: several enemies in view while the player holds his position.
void psychingInCoverLine(PsychingState& state);
