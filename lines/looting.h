#pragma once

#include <cstdint>

struct LootingState {
    bool lootDrawArmed = true;
    int32_t lootDraw = 0;
    bool lootReady = true;
    int32_t lootStamp = 0;
};

// Standing over a body with a companion near.
void lootingLines(LootingState& state);
