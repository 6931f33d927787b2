#pragma once

#include <cstdint>

#include "core/timing.h"

// Shared by the two close-quarters triggers, which run one straight after the other.
struct CloseQuartersState {
    bool closeQuartersSaid = false;
    bool closeQuartersDrawArmed = true;
    int32_t closeQuartersDraw = 0;
    DwellLatch engageLastLatch;   // 4000 ms
    DwellLatch unseenTauntLatch;  // 5000 ms
};

// Block 8: a companion and a lone enemy close by.
void engageLastLine(CloseQuartersState& state);
// Block 9: a lone enemy close by whom the player cannot see; ends by reopening both
// triggers on a tick with several enemies.
void unseenTauntLine(CloseQuartersState& state);
