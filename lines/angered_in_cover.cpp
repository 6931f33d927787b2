/*
 * Speaks a line when the player, in cover or reloading during a fight, has bullets landing close
 * by and a foe within range. Each tick runs three steps in order: an open gate lets scanFoes look
 * for such a foe and mark a firing as pending, handlePending turns the mark into a hold and
 * perhaps a line, and the last step arms the trigger again once the hold is over.
 */
#include "lines/angered_in_cover.h"

#include "core/distance.h"
#include "core/explain.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("angered_in_cover");

constexpr float kAngerRangeM = 30.0f;
constexpr float kBulletNearM = 5.0f;
constexpr int32_t kAngerDwellMs = registry::rest(kBlock, "angered_dwell").leastMs;
constexpr int32_t kAngerHoldMs = registry::rest(kBlock, "angered_hold").leastMs;
constexpr int32_t kAngerMinDraw = 50;
constexpr int32_t kAngerMinFightSeconds = 10;

// Reloading counts only out of cover; the query is not made in cover.
bool holdingPosition() {
    return isPedInCover(tick.playerPed) || isPedReloading(tick.playerPed);
}

bool gateOpen(const AngeredState& state) {
    // The tests stop at the first failure, so the later questions to the game are not asked on
    // most closed ticks.
    if (!DRAWL_NEEDS("player neither `in_cover` nor `reloading`", holdingPosition()) ||
        !DRAWL_NEEDS("hold until game timer {u}", state.angerArmed, addMs(state.angerHoldStamp, kAngerHoldMs)) ||
        !DRAWL_NEEDS("player not `in_combat` [inCombat]", fight.inCombat)) {
        return false;
    }
    if (!DRAWL_NEEDS("player below half health (`health` under half `max_health`)", hasHalfHealth(tick.playerPed))) return false;
    return !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", isAmbientSpeechPlaying(tick.playerPed)) &&
           DRAWL_NEEDS("speech gate closed (`mission_flag` with `utopia1_loaded`)", tick.speechGate) && !DRAWL_STOPS("player unarmed (`weapon_unarmed` at `weapons` point \"0\")", tick.playerUnarmed) &&
           DRAWL_AT_LEAST("fight seconds [fightSeconds]", fight.fightSeconds, kAngerMinFightSeconds);
}

// Whether the ped is human is not asked here.
bool pressesPlayer(Ped ped, const Vec3& playerPos) {
    const bool inRange = isWithin(distance3d(playerPos, entityCoords(ped)), kAngerRangeM);
    if (!DRAWL_NEEDS("beyond {} m (`pos`)", inRange, kAngerRangeM)) return false;
    if (!DRAWL_NEEDS("no `bullets` within {} m", isBulletInArea(playerPos, kBulletNearM), kBulletNearM)) return false;
    return !DRAWL_STOPS("`dead`", isPedDeadOrDying(ped)) &&
           DRAWL_NEEDS("not in combat with the player (`combat_with`)", isPedInCombat(ped, tick.playerPed)) &&
           !DRAWL_STOPS("`is_player`", isPedAPlayer(ped));
}

void scanFoes(AngeredState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        DRAWL_PED(tick.peds[j]);
        if (!pressesPlayer(tick.peds[j], playerPos)) continue;
        // All foes step the same latch, so the dwell belongs to the situation and not to one ped.
        // The scan goes on after a firing; should the latch fire again, the later draw replaces
        // the earlier one.
        if (!DRAWL_DWELL(state.angerLatch, kAngerDwellMs)) continue;
        state.angerPending = true;
        state.angerDraw = gameRandomInt(0, 100);
    }
    DRAWL_SCAN_END();
}

// Every firing starts the hold, whether or not the draw lets the line come.
void handlePending(AngeredState& state) {
    // The mark is set and cleared within the same tick, as this runs straight after the scan.
    if (!state.angerPending) return;
    state.angerHoldStamp = gameTimer();
    state.angerPending = false;
    state.angerArmed = false;
    // A draw below 50 stays silent, yet the hold above has already begun, so the next chance comes
    // only after it.
    if (DRAWL_AT_LEAST("`game_random` draw", state.angerDraw, kAngerMinDraw)) speak(registry::said(kBlock, "player_angered_in_cover"));
}

}  // namespace

void angeredInCoverLine(AngeredState& state) {
    if (gateOpen(state)) scanFoes(state);
    handlePending(state);
    // Runs on every tick, gate open or not: the gate itself waits for angerArmed, so arming behind
    // it would never happen.
    if (hasElapsed(gameTimer(), state.angerHoldStamp, kAngerHoldMs)) state.angerArmed = true;
}
