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
    if (!DRAWL_NEEDS("player neither in cover nor reloading", holdingPosition()) ||
        !DRAWL_NEEDS("hold until game timer {u}", state.angerArmed, addMs(state.angerHoldStamp, kAngerHoldMs)) ||
        !DRAWL_NEEDS("player not in combat", fight.inCombat)) {
        return false;
    }
    if (!DRAWL_NEEDS("player below half health", hasHalfHealth(tick.playerPed))) return false;
    return !DRAWL_STOPS("speech playing", isAmbientSpeechPlaying(tick.playerPed)) &&
           DRAWL_NEEDS("speech gate closed", tick.speechGate) && !DRAWL_STOPS("player unarmed", tick.playerUnarmed) &&
           DRAWL_AT_LEAST("fight seconds", fight.fightSeconds, kAngerMinFightSeconds);
}

// Whether the ped is human is not asked here.
bool pressesPlayer(Ped ped, const Vec3& playerPos) {
    const bool inRange = isWithin(distance3d(playerPos, entityCoords(ped)), kAngerRangeM);
    if (!DRAWL_NEEDS("beyond {} m", inRange, kAngerRangeM)) return false;
    if (!DRAWL_NEEDS("no bullet within {} m", isBulletInArea(playerPos, kBulletNearM), kBulletNearM)) return false;
    return !DRAWL_STOPS("dead or dying", isPedDeadOrDying(ped)) &&
           DRAWL_NEEDS("not in combat with the player", isPedInCombat(ped, tick.playerPed)) &&
           !DRAWL_STOPS("a player", isPedAPlayer(ped));
}

void scanFoes(AngeredState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        DRAWL_PED(tick.peds[j]);
        if (!pressesPlayer(tick.peds[j], playerPos)) continue;
        if (!DRAWL_DWELL(state.angerLatch, kAngerDwellMs)) continue;
        state.angerPending = true;
        state.angerDraw = gameRandomInt(0, 100);
    }
    DRAWL_SCAN_END();
}

// Every firing starts the hold, whether or not the draw lets the line come.
void handlePending(AngeredState& state) {
    if (!state.angerPending) return;
    state.angerHoldStamp = gameTimer();
    state.angerPending = false;
    state.angerArmed = false;
    if (DRAWL_AT_LEAST("draw", state.angerDraw, kAngerMinDraw)) speak(registry::said(kBlock, "player_angered_in_cover"));
}

}  // namespace

void angeredInCoverLine(AngeredState& state) {
    if (gateOpen(state)) scanFoes(state);
    handlePending(state);
    if (hasElapsed(gameTimer(), state.angerHoldStamp, kAngerHoldMs)) state.angerArmed = true;
}
