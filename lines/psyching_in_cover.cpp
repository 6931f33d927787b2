/*
 * Speaks one line when an armed player in fair health, not aiming, has several enemies about and
 * at least one in view and fighting him. The gate decides whether peds are scanned, the scan steps
 * a shared dwell latch and marks a line as pending, and the pending line is spoken afterwards. The
 * re-arming test closes every call, whatever the gate said.
 */
#include "lines/psyching_in_cover.h"

#include "core/distance.h"
#include "core/explain.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("psyching_in_cover");

constexpr float kPsychRangeM = 30.0f;
constexpr float kHostileNearM = 60.0f;
constexpr int32_t kPsychDwellMs = registry::rest(kBlock, "psyching_dwell").leastMs;

bool gateOpen(const PsychingState& state) {
    if (DRAWL_STOPS("player aiming (INPUT_AIM `pressed` on pad 0)", isControlPressed(0, kAimControl)) ||
        !DRAWL_NEEDS("said: quiet until no hostile within {} m", state.psychArmed, kHostileNearM)) {
        return false;
    }
    if (!DRAWL_NEEDS("player below half health (`health` under half `max_health`)", hasHalfHealth(tick.playerPed)) ||
        DRAWL_STOPS("player unarmed (`weapon_unarmed` at `weapons` point \"0\")", tick.playerUnarmed)) {
        return false;
    }
    return !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", isAmbientSpeechPlaying(tick.playerPed)) &&
           DRAWL_NEEDS("not several enemies [multipleEnemies]", tick.multipleEnemies) &&
           DRAWL_NEEDS("speech gate closed (`mission_flag` with `utopia1_loaded`)", tick.speechGate);
}

// In range, in view, fighting the player, alive, human and not a player.
bool facesPlayer(Ped ped, const Vec3& playerPos) {
    // Distance comes first, so the sight and combat queries are made only for peds within 30 m.
    const bool inRange = isWithin(distance3d(playerPos, entityCoords(ped)), kPsychRangeM);
    if (!DRAWL_NEEDS("beyond {} m (`pos`)", inRange, kPsychRangeM)) return false;
    if (!DRAWL_NEEDS("not in the player's line of sight (the player's `sees`)", hasClearLineOfSight(tick.playerPed, ped))) return false;
    if (!DRAWL_NEEDS("not in combat with the player (`combat_with`)", isPedInCombat(ped, tick.playerPed))) return false;
    return !DRAWL_STOPS("`dead`", isPedDeadOrDying(ped)) && !DRAWL_STOPS("`is_player`", isPedAPlayer(ped)) &&
           DRAWL_NEEDS("not `human`", isPedHuman(ped));
}

void scanFoes(PsychingState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        DRAWL_PED(tick.peds[j]);
        if (!facesPlayer(tick.peds[j], playerPos)) continue;
        // One latch serves all foes, so the dwell is not tied to a single ped: one foe may step it
        // and another complete it. The loop goes on after it fires, and setting the flag twice
        // changes nothing.
        if (DRAWL_DWELL(state.psychLatch, kPsychDwellMs)) state.psychPending = true;
    }
}

// Said after the scan, so several qualifying foes still give one line.
bool sayPending(PsychingState& state) {
    if (!state.psychPending) return false;
    state.psychPending = false;
    speak(registry::said(kBlock, "player_psyching_in_cover"));
    return true;
}

}  // namespace

void psychingInCoverLine(PsychingState& state) {
    // The re-arming below must stay outside this condition: a cleared psychArmed itself shuts the
    // gate, so inside it the line could never be armed again.
    if (gateOpen(state)) scanFoes(state);
    const bool spoke = sayPending(state);
    // Once per approach: only a moment with no hostile within 60 m arms the line again.
    const bool hostileNear =
        isAnyHostilePedNearPoint(tick.playerPed, entityCoords(tick.playerPed), kHostileNearM);
    // After a line with a hostile 40 m away, the flag is cleared and stays so while one remains
    // within 60 m, even if none is within the 30 m speaking range. If nothing was said and a
    // hostile is near, the flag keeps its value.
    if (!hostileNear) {
        state.psychArmed = true;
    } else if (spoke) {
        state.psychArmed = false;
    }
}
