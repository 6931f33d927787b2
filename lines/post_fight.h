#pragma once

#include "core/timing.h"

struct PostFightState {
    bool wonFightClosed = true;
    bool fightDominant = false;
    DwellLatch wonFightLatch;  // 5000 ms
};

// Block 4: a fight won against a known faction.
void postFightLines(PostFightState& state);
