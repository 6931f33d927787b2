#pragma once

#include "core/timing.h"

struct PsychingState {
    bool psychArmed = true;
    bool psychPending = false;
    DwellLatch psychLatch;
};

// Several enemies in view while the player holds his position.
void psychingInCoverLine(PsychingState& state);
