#include "core/distance.h"
#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/close_quarters.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("unseen_taunt");

constexpr int32_t kUnseenTauntDwellMs = registry::rest(kBlock, "unseen_taunt_dwell").leastMs;
constexpr int32_t kUnseenTauntMinDraw = 25;
constexpr int32_t kUnseenTauntMinFightSeconds = 10;

bool gateOpen(const CloseQuartersState& state) {
    return !DRAWL_STOPS("on a mission (`mission_flag`)", tick.missionFlag) && !DRAWL_STOPS("several enemies [multipleEnemies]", tick.multipleEnemies) &&
           !DRAWL_STOPS("said: quiet until a tick with several enemies", state.closeQuartersSaid) &&
           !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", isAmbientSpeechPlaying(tick.playerPed)) &&
           !DRAWL_STOPS("player unarmed (`weapon_unarmed` at `weapons` point \"0\")", tick.playerUnarmed) &&
           DRAWL_AT_LEAST("fight seconds [fightSeconds]", fight.fightSeconds, kUnseenTauntMinFightSeconds);
}

// The said-mark is set before the sight test: a firing closes both triggers even when the
// player can see the enemy and nothing is said.
void fire(CloseQuartersState& state, Ped enemy) {
    state.closeQuartersDrawArmed = true;
    state.closeQuartersSaid = true;
    if (!DRAWL_STOPS("the player sees the enemy (`sees_in_front`)", hasClearLineOfSightInFront(tick.playerPed, enemy))) {
        speak(registry::said(kBlock, registry::kTauntEnemyUnseen));
    }
}

// Companions count as enemies here when they fight the player.
void scanEnemies(CloseQuartersState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        const Ped enemy = tick.peds[j];
        DRAWL_PED(enemy);
        if (!isCloseQuartersFoe(enemy, tick.playerPed)) continue;
        const bool inRange = isWithin(distance3d(playerPos, entityCoords(enemy)), kCloseQuartersRangeM);
        if (!DRAWL_NEEDS("enemy beyond {} m (`pos`)", inRange, kCloseQuartersRangeM)) continue;
        if (!DRAWL_AT_LEAST("`game_random` draw", state.closeQuartersDraw, kUnseenTauntMinDraw)) continue;
        if (DRAWL_DWELL(state.unseenTauntLatch, kUnseenTauntDwellMs)) fire(state, enemy);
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
