/*
 * Speaks when a companion and a lone enemy are both close to the player. An open gate makes sure a
 * draw exists, then scanPairs tries each companion against each listed ped and steps one latch for
 * the pairs that qualify; fire picks the line and marks the state as said. That state is shared
 * with the unseen taunt trigger, so a firing here quiets both until a tick with several enemies.
 */
#include "core/distance.h"
#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/close_quarters.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("engage_last");

constexpr int32_t kEngageLastDwellMs = registry::rest(kBlock, "engage_last_dwell").leastMs;

// Asks for the absence of several enemies, where the gang engagement gate asks for their presence,
// so the two cannot both be open on the same tick's values.
bool gateOpen(const CloseQuartersState& state) {
    return !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", isAmbientSpeechPlaying(tick.playerPed)) &&
           DRAWL_NEEDS("speech gate closed (`mission_flag` with `utopia1_loaded`)", tick.speechGate) &&
           !DRAWL_STOPS("several enemies [multipleEnemies]", tick.multipleEnemies) &&
           !DRAWL_STOPS("said: quiet until a tick with several enemies", state.closeQuartersSaid);
}

bool withinRange(const Vec3& playerPos, const Vec3& pos) {
    return isWithin(distance3d(playerPos, pos), kCloseQuartersRangeM);
}

// A fired latch closes both triggers; the line says whether the enemy has the player in view.
void fire(CloseQuartersState& state, Ped enemy) {
    // Closes the gate from the next tick on; the scan under way does not test it again.
    state.closeQuartersSaid = true;
    state.closeQuartersDrawArmed = true;
    speak(hasClearLineOfSight(enemy, tick.playerPed) ? registry::said(kBlock, "player_combat_engage_last")
                                                     : registry::said(kBlock, registry::kTauntEnemyUnseen));
}

// Every pair steps the latch, also after a firing, so the scan runs to its end.
void scanPairs(CloseQuartersState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped companion = tick.peds[i];
        DRAWL_PED(companion);
        if (DRAWL_STOPS("not a companion (`group` REL_GANG_DUTCHS)", pedRelationshipGroup(companion) != kCompanionGroup)) continue;
        // A companion out of reach makes none of his pairs qualify.
        const bool companionNear = withinRange(playerPos, entityCoords(companion));
        if (!DRAWL_NEEDS("companion beyond {} m (`pos`)", companionNear, kCloseQuartersRangeM)) continue;
        for (int32_t j = 0; j < tick.pedCount; ++j) {
            const Ped enemy = tick.peds[j];
            DRAWL_PAIR(companion, enemy);
            if (!isCloseQuartersFoe(enemy, tick.playerPed)) continue;
            // The inner loop walks the same list as the outer one, so a companion can turn up here
            // as well and must not count as the enemy.
            if (DRAWL_STOPS("a companion (`group` REL_GANG_DUTCHS)", pedRelationshipGroup(enemy) == kCompanionGroup)) continue;
            const bool enemyNear = withinRange(playerPos, entityCoords(enemy));
            if (!DRAWL_NEEDS("enemy beyond {} m (`pos`)", enemyNear, kCloseQuartersRangeM)) continue;
            // The latch is shared by all pairs, so the dwell does not start over when a different
            // pair qualifies.
            if (DRAWL_DWELL(state.engageLastLatch, kEngageLastDwellMs)) fire(state, enemy);
        }
    }
}

}  // namespace

void engageLastLine(CloseQuartersState& state) {
    if (!gateOpen(state)) {
        // A closed gate asks for a new draw, so the next opening does not reuse an old one.
        state.closeQuartersDrawArmed = true;
        return;
    }
    drawIfArmed(state);
    scanPairs(state);
}
