#include "lines/law_near_miss.h"

#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/enemy_fire.h"

namespace {

constexpr int32_t kMinFightSeconds = 10;
constexpr float kNearMissM = 1.5f;
constexpr int32_t kMinDraw = 90;
constexpr int32_t kNearMissDwellMs = 750;
constexpr int32_t kNearMissRestMs = 60000;

// A hurt player is past caring about close shaves.
bool qualifies(const LawNearMissState& state, Ped ped) {
    return isFightingFoe(ped, tick.playerPed) && hasHalfHealth(tick.playerPed) &&
           state.nearMissReady && fightSeconds >= kMinFightSeconds;
}

// A good draw, a shooter at middle range and a bullet brushing past start the dwell; a bad
// draw asks for a new one.
void stampIfNearMiss(LawNearMissState& state, Ped ped, const Vec3& playerPos) {
    if (state.nearMissDraw < kMinDraw) {
        state.nearMissDrawArmed = true;
        return;
    }
    if (isShooterAtMiddleRange(playerPos, ped) && isBulletInArea(playerPos, kNearMissM)) {
        state.nearMissLatch.stampIfArmed(gameTimer());
    }
}

// The draw stays as it is: only the end of the rest asks for a new one.
void fire(LawNearMissState& state) {
    state.nearMissLatch.armed = true;
    state.nearMissReady = false;
    state.nearMissStamp = gameTimer();
    speak(tick.standing >= 0 ? "law_near_miss_on_player_pos" : "law_near_miss_on_player_neg");
}

// The dwell compares with the last stamp, taken now or long ago.
void examine(LawNearMissState& state, Ped ped, const Vec3& playerPos) {
    if (qualifies(state, ped)) {
        stampIfNearMiss(state, ped, playerPos);
        if (hasElapsed(gameTimer(), state.nearMissLatch.stamp, kNearMissDwellMs)) fire(state);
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
    if (tick.pedCount <= 0) return;
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t i = 0; i < tick.pedCount; ++i) examine(state, tick.peds[i], playerPos);
}
