#pragma once

#include <cstdint>

#include "core/timing.h"

struct PinnedState {
    bool pinDrawArmed = true;
    bool pinSaid = false;
    int32_t pinDraw = 0;
    DwellLatch pinLatch;
};

// Sustained fire on a hurt player in cover with a companion close.
void pinnedInCoverLine(PinnedState& state);
