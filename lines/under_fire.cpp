/*
 * Speaks when bullets fly about the player in a fight that has lasted a while. A qualifying enemy,
 * a good draw and a bullet stamp the dwell; when it has run out, a line is chosen by how near the
 * bullets are then, and a rest begins. Draw, latch and rest are shared by all peds, so one enemy
 * can start the dwell and another end it.
 */
#include "lines/under_fire.h"

#include "core/explain.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/enemy_fire.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("under_fire");

constexpr int32_t kMinFightSeconds = 30;
constexpr float kBulletStampM = 30.0f;
constexpr float kBulletNearM = 10.0f;
constexpr int32_t kMinDraw = 90;
constexpr int32_t kUnderFireDwellMs = registry::rest(kBlock, "under_fire_dwell").leastMs;
constexpr int32_t kUnderFireRestMs = registry::rest(kBlock, "under_fire_rest").leastMs;

bool qualifies(const UnderFireState& state, Ped ped) {
    return isFightingFoe(ped, tick.playerPed) &&
           DRAWL_NEEDS("rest until game timer {u}", state.underFireReady,
                       addMs(state.underFireStamp, kUnderFireRestMs)) &&
           DRAWL_AT_LEAST("fight seconds [fightSeconds]", fight.fightSeconds, kMinFightSeconds);
}

// A good draw, a shooter at middle range and a bullet about start the dwell; a bad draw
// asks for a new one.
void stampIfUnderFire(UnderFireState& state, Ped ped, const Vec3& playerPos) {
    // A draw of 90 passes, 89 does not. This return only prevents a new stamp: examine still tests
    // the dwell, so one already running can fire on a bad draw.
    if (!DRAWL_AT_LEAST("`game_random` draw", state.underFireDraw, kMinDraw)) {
        state.underFireDrawArmed = true;
        return;
    }
    if (isShooterAtMiddleRange(playerPos, ped) &&
        DRAWL_NEEDS("no `bullets` within {} m", isBulletInArea(playerPos, kBulletStampM), kBulletStampM)) {
        state.underFireLatch.stampIfArmed(gameTimer());
    }
}

// The rest starts with the firing even when a hurt player says nothing of far bullets.
void fire(UnderFireState& state, const Vec3& playerPos) {
    state.underFireLatch.armed = true;
    state.underFireReady = false;
    // Drops a request that a bad draw may have made moments ago; the next one comes when the rest
    // ends.
    state.underFireDrawArmed = false;
    // Asked at firing, not at stamping. A bullet that was 20 m off when the dwell began may be
    // gone by now, and the far line can still follow.
    const bool near = isBulletInArea(playerPos, kBulletNearM);
    state.underFireStamp = gameTimer();
    if (near) {
        speak(registry::said(kBlock, "player_under_fire_near"));
    } else if (DRAWL_NEEDS("no `bullets` within {} m, and player below half `health`", hasHalfHealth(tick.playerPed),
                           kBulletNearM)) {
        speak(registry::said(kBlock, "player_under_fire_far"));
    }
}

// The dwell compares with the last stamp, taken now or long ago.
void examine(UnderFireState& state, Ped ped, const Vec3& playerPos) {
    DRAWL_PED(ped);
    if (qualifies(state, ped)) {
        stampIfUnderFire(state, ped, playerPos);
        const int32_t stamp = state.underFireLatch.stamp;
        if (DRAWL_NEEDS("dwell until game timer {u}", hasElapsed(gameTimer(), stamp, kUnderFireDwellMs),
                        addMs(stamp, kUnderFireDwellMs))) {
            fire(state, playerPos);
        }
    }
    // Kept outside the qualifying branch because qualifies needs underFireReady; inside it, the
    // rest would never end. Once the rest is over this holds on every tick until the next firing,
    // so a new draw is asked for each time.
    if (hasElapsed(gameTimer(), state.underFireStamp, kUnderFireRestMs)) {
        state.underFireDrawArmed = true;
        state.underFireReady = true;
    }
}

}  // namespace

void underFireLines(UnderFireState& state) {
    if (!bulletLinesGateOpen()) return;
    drawChanceIfArmed(state.underFireDrawArmed, state.underFireDraw);
    if (DRAWL_STOPS("no peds listed", tick.pedCount <= 0)) return;
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t i = 0; i < tick.pedCount; ++i) examine(state, tick.peds[i], playerPos);
}
