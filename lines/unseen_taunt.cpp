#include "core/distance.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/close_quarters.h"

namespace {

constexpr int32_t kUnseenTauntDwellMs = 5000;
constexpr int32_t kUnseenTauntMinDraw = 25;
constexpr int32_t kUnseenTauntMinFightSeconds = 10;

bool gateOpen(const CloseQuartersState& state) {
    return !tick.missionFlag && !tick.multipleEnemies && !state.closeQuartersSaid &&
           !isAmbientSpeechPlaying(tick.playerPed) && !playerUnarmed &&
           fightSeconds >= kUnseenTauntMinFightSeconds;
}

// The said-mark is set before the sight test: a firing closes both triggers even when the
// player can see the enemy and nothing is said.
void fire(CloseQuartersState& state, Ped enemy) {
    state.closeQuartersDrawArmed = true;
    state.closeQuartersSaid = true;
    if (!hasClearLineOfSightInFront(tick.playerPed, enemy)) speak("player_taunt_enemy_unseen");
}

// Companions count as enemies here when they fight the player.
void scanEnemies(CloseQuartersState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        const Ped enemy = tick.peds[j];
        if (!isCloseQuartersFoe(enemy, tick.playerPed)) continue;
        const bool inRange = isWithin(distance3d(playerPos, entityCoords(enemy)), kCloseQuartersRangeM);
        if (!inRange) continue;
        if (state.closeQuartersDraw < kUnseenTauntMinDraw) continue;
        if (state.unseenTauntLatch.step(kUnseenTauntDwellMs)) fire(state, enemy);
    }
}

void runTrigger(CloseQuartersState& state) {
    if (!gateOpen(state)) {
        // A mission keeps the draw in force.
        if (!tick.missionFlag) state.closeQuartersDrawArmed = true;
        return;
    }
    drawIfArmed(state);
    scanEnemies(state);
}

}  // namespace

void unseenTauntLine(CloseQuartersState& state) {
    runTrigger(state);
    // Several enemies at once end the quiet that a close-quarters line began.
    if (tick.multipleEnemies) state.closeQuartersSaid = false;
}
