#pragma once

#include <cstdint>

#include "core/explain.h"
#include "core/timing.h"
#include "host/natives.h"

// Shared by the two close-quarters triggers, which run one straight after the other.
struct CloseQuartersState {
    bool closeQuartersSaid = false;
    bool closeQuartersDrawArmed = true;
    int32_t closeQuartersDraw = 0;
    DwellLatch engageLastLatch;
    DwellLatch unseenTauntLatch;
};

// A companion and a lone enemy close by.
void engageLastLine(CloseQuartersState& state);
// A lone enemy close by whom the player cannot see; ends by reopening both
// triggers on a tick with several enemies.
void unseenTauntLine(CloseQuartersState& state);

// Both triggers reach for enemies and companions within the same range.
constexpr float kCloseQuartersRangeM = 30.0f;

// A living human, not a player, fighting the player.
inline bool isCloseQuartersFoe(Ped ped, Ped playerPed) {
    return !DRAWL_STOPS("`dead`", isPedDeadOrDying(ped)) && !DRAWL_STOPS("`is_player`", isPedAPlayer(ped)) &&
           DRAWL_NEEDS("not `human`", isPedHuman(ped)) &&
           DRAWL_NEEDS("not in combat with the player (`combat_with`)", isPedInCombat(ped, playerPed));
}

// One draw serves both triggers until a firing or a closed gate asks for a new one.
inline void drawIfArmed(CloseQuartersState& state) {
    if (!state.closeQuartersDrawArmed) return;
    state.closeQuartersDraw = gameRandomInt(0, 100);
    state.closeQuartersDrawArmed = false;
}
