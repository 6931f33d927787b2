#include "lines/pinned_in_cover.h"

#include "core/distance.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"

namespace {

constexpr float kCompanionReachM = 10.0f;
constexpr float kBulletNearM = 5.0f;
constexpr int32_t kPinnedMinCoverTicks = 21;
constexpr int32_t kPinnedMinDraw = 50;
constexpr int32_t kPinnedDwellMs = 5000;

// Half health exactly counts as hurt.
bool isHurt(Ped ped) { return entityHealth(ped) <= halfMaxHealth(ped); }

// Both queries are made whatever the first answers.
bool gateAOpen() {
    const bool inCover = isPedInCover(tick.playerPed);
    const bool speaking = isAmbientSpeechPlaying(tick.playerPed);
    return inCover && !speaking;
}

bool gateBOpen(const PinnedState& state) {
    return state.pinDrawArmed && isHurt(tick.playerPed) && !state.pinSaid &&
           coverTicks >= kPinnedMinCoverTicks;
}

// The first companion within reach starts the sequence; the latch fires at every second
// sequence, and the line needs the player still in cover and in the fight.
bool startSequence(PinnedState& state, const Vec3& playerPos) {
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        const Ped companion = tick.peds[j];
        if (pedRelationshipGroup(companion) != kCompanionGroup) continue;
        const bool inReach = isWithin(distance3d(playerPos, entityCoords(companion)), kCompanionReachM);
        if (!inReach) continue;
        state.pinSaid = true;
        state.pinDrawArmed = true;
        if (state.pinLatch.step(kPinnedDwellMs) && isPedInCover(tick.playerPed) && inCombat) {
            speak("PLAYER_PINNED_IN_COVER");
        }
        return true;
    }
    return false;
}

}  // namespace

void pinnedInCoverLine(PinnedState& state) {
    if (!gateAOpen()) return;
    const Vec3 playerPos = entityCoords(tick.playerPed);
    if (isBulletInArea(playerPos, kBulletNearM)) ++coverTicks;

    if (!gateBOpen(state)) {
        if (!isHurt(tick.playerPed)) state.pinSaid = false;
        return;
    }
    state.pinDraw = gameRandomInt(0, 100);
    state.pinDrawArmed = false;
    // Every draw arms the next one. Left clear after a good draw with no companion close,
    // or with no peds listed, the flag would keep gate B shut for the rest of the game.
    if (state.pinDraw < kPinnedMinDraw || !startSequence(state, playerPos)) {
        state.pinDrawArmed = true;
    }
}
