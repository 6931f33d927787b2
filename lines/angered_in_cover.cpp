#include "lines/angered_in_cover.h"

#include "core/distance.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"

namespace {

constexpr float kAngerRangeM = 30.0f;
constexpr float kBulletNearM = 5.0f;
constexpr int32_t kAngerDwellMs = 2000;
constexpr int32_t kAngerHoldMs = 120000;
constexpr int32_t kAngerMinDraw = 50;
constexpr int32_t kAngerMinFightSeconds = 10;

// Reloading counts only out of cover; the query is not made in cover.
bool holdingPosition() {
    return isPedInCover(tick.playerPed) || isPedReloading(tick.playerPed);
}

bool gateOpen(const AngeredState& state) {
    if (!holdingPosition() || !state.angerArmed || !inCombat) return false;
    if (!hasHalfHealth(tick.playerPed)) return false;
    return !isAmbientSpeechPlaying(tick.playerPed) && tick.speechGate && !playerUnarmed &&
           fightSeconds >= kAngerMinFightSeconds;
}

// Whether the ped is human is not asked here.
bool pressesPlayer(Ped ped, const Vec3& playerPos) {
    const bool inRange = isWithin(distance3d(playerPos, entityCoords(ped)), kAngerRangeM);
    if (!inRange) return false;
    if (!isBulletInArea(playerPos, kBulletNearM)) return false;
    return !isPedDeadOrDying(ped) && isPedInCombat(ped, tick.playerPed) && !isPedAPlayer(ped);
}

void scanFoes(AngeredState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        if (!pressesPlayer(tick.peds[j], playerPos)) continue;
        if (!state.angerLatch.step(kAngerDwellMs)) continue;
        state.angerPending = true;
        state.angerDraw = gameRandomInt(0, 100);
    }
}

// Every firing starts the hold, whether or not the draw lets the line come.
void handlePending(AngeredState& state) {
    if (!state.angerPending) return;
    state.angerHoldStamp = gameTimer();
    state.angerPending = false;
    state.angerArmed = false;
    if (state.angerDraw >= kAngerMinDraw) speak("player_angered_in_cover");
}

}  // namespace

void angeredInCoverLine(AngeredState& state) {
    if (gateOpen(state)) scanFoes(state);
    handlePending(state);
    if (hasElapsed(gameTimer(), state.angerHoldStamp, kAngerHoldMs)) state.angerArmed = true;
}
