#include "lines/law_near_miss.h"

#include "core/explain.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/enemy_fire.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("law_near_miss");

constexpr int32_t kMinFightSeconds = 10;
constexpr float kNearMissM = 1.5f;
constexpr int32_t kMinDraw = 90;
constexpr int32_t kNearMissDwellMs = registry::rest(kBlock, "near_miss_dwell").leastMs;
constexpr int32_t kNearMissRestMs = registry::rest(kBlock, "near_miss_rest").leastMs;

// A hurt player is past caring about close shaves.
bool qualifies(const LawNearMissState& state, Ped ped) {
    return isFightingFoe(ped, tick.playerPed) &&
           DRAWL_NEEDS("player below half health (`health` under half `max_health`)", hasHalfHealth(tick.playerPed)) &&
           DRAWL_NEEDS("rest until game timer {u}", state.nearMissReady, addMs(state.nearMissStamp, kNearMissRestMs)) &&
           DRAWL_AT_LEAST("fight seconds [fightSeconds]", fight.fightSeconds, kMinFightSeconds);
}

// A good draw, a shooter at middle range and a bullet brushing past start the dwell; a bad
// draw asks for a new one.
void stampIfNearMiss(LawNearMissState& state, Ped ped, const Vec3& playerPos) {
    if (!DRAWL_AT_LEAST("`game_random` draw", state.nearMissDraw, kMinDraw)) {
        state.nearMissDrawArmed = true;
        return;
    }
    if (isShooterAtMiddleRange(playerPos, ped) &&
        DRAWL_NEEDS("no `bullets` within {} m", isBulletInArea(playerPos, kNearMissM), kNearMissM)) {
        state.nearMissLatch.stampIfArmed(gameTimer());
    }
}

// The draw stays as it is: only the end of the rest asks for a new one.
void fire(LawNearMissState& state) {
    state.nearMissLatch.armed = true;
    state.nearMissReady = false;
    state.nearMissStamp = gameTimer();
    speak(tick.standing >= 0 ? registry::said(kBlock, "law_near_miss_on_player_pos") : registry::said(kBlock, "law_near_miss_on_player_neg"));
}

// The dwell compares with the last stamp, taken now or long ago.
void examine(LawNearMissState& state, Ped ped, const Vec3& playerPos) {
    DRAWL_PED(ped);
    if (qualifies(state, ped)) {
        stampIfNearMiss(state, ped, playerPos);
        const int32_t stamp = state.nearMissLatch.stamp;
        if (DRAWL_NEEDS("dwell until game timer {u}", hasElapsed(gameTimer(), stamp, kNearMissDwellMs),
                        addMs(stamp, kNearMissDwellMs))) {
            fire(state);
        }
    }
    if (hasElapsed(gameTimer(), state.nearMissStamp, kNearMissRestMs)) {
        state.nearMissDrawArmed = true;
        state.nearMissReady = true;
    }
}

}  // namespace

void lawNearMissLines(LawNearMissState& state) {
    if (!bulletLinesGateOpen()) return;
    drawChanceIfArmed(state.nearMissDrawArmed, state.nearMissDraw);
    if (DRAWL_STOPS("no peds listed", tick.pedCount <= 0)) return;
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t i = 0; i < tick.pedCount; ++i) examine(state, tick.peds[i], playerPos);
}
