#pragma once

#include "core/timing.h"

struct PostFightState {
    bool wonFightClosed = true;
    bool fightDominant = false;
    DwellLatch wonFightLatch;
};

// A fight won against a known faction.
void postFightLines(PostFightState& state);
