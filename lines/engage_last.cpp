#include "core/distance.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/close_quarters.h"

namespace {

constexpr int32_t kEngageLastDwellMs = 4000;

bool gateOpen(const CloseQuartersState& state) {
    return !isAmbientSpeechPlaying(tick.playerPed) && tick.speechGate && !tick.multipleEnemies &&
           !state.closeQuartersSaid;
}

bool withinRange(const Vec3& playerPos, const Vec3& pos) {
    return isWithin(distance3d(playerPos, pos), kCloseQuartersRangeM);
}

// A fired latch closes both triggers; the line says whether the enemy has the player in view.
void fire(CloseQuartersState& state, Ped enemy) {
    state.closeQuartersSaid = true;
    state.closeQuartersDrawArmed = true;
    speak(hasClearLineOfSight(enemy, tick.playerPed) ? "player_combat_engage_last"
                                                     : "player_taunt_enemy_unseen");
}

// Every pair steps the latch, also after a firing, so the scan runs to its end.
void scanPairs(CloseQuartersState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped companion = tick.peds[i];
        if (pedRelationshipGroup(companion) != kCompanionGroup) continue;
        // A companion out of reach makes none of his pairs qualify.
        if (!withinRange(playerPos, entityCoords(companion))) continue;
        for (int32_t j = 0; j < tick.pedCount; ++j) {
            const Ped enemy = tick.peds[j];
            if (!isCloseQuartersFoe(enemy, tick.playerPed)) continue;
            if (pedRelationshipGroup(enemy) == kCompanionGroup) continue;
            if (!withinRange(playerPos, entityCoords(enemy))) continue;
            if (state.engageLastLatch.step(kEngageLastDwellMs)) fire(state, enemy);
        }
    }
}

}  // namespace

void engageLastLine(CloseQuartersState& state) {
    if (!gateOpen(state)) {
        state.closeQuartersDrawArmed = true;
        return;
    }
    drawIfArmed(state);
    scanPairs(state);
}
