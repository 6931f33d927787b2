#include "lines/pinned_in_cover.h"

#include "core/distance.h"
#include "core/explain.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("pinned_in_cover");

constexpr float kCompanionReachM = 10.0f;
constexpr float kBulletNearM = 5.0f;
constexpr int32_t kPinnedMinCoverTicks = 21;
constexpr int32_t kPinnedMinDraw = 50;
constexpr int32_t kPinnedDwellMs = registry::rest(kBlock, "pinned_dwell").leastMs;

// Half health exactly counts as hurt.
bool isHurt(Ped ped) { return entityHealth(ped) <= halfMaxHealth(ped); }

// Both queries are made whatever the first answers.
bool gateAOpen() {
    const bool inCover = isPedInCover(tick.playerPed);
    const bool speaking = isAmbientSpeechPlaying(tick.playerPed);
    return DRAWL_NEEDS("player not `in_cover`", inCover) && !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", speaking);
}

bool gateBOpen(const PinnedState& state) {
    return DRAWL_NEEDS("no fresh draw asked for", state.pinDrawArmed) &&
           DRAWL_NEEDS("player above half health (`health` at least half `max_health`)", isHurt(tick.playerPed)) &&
           !DRAWL_STOPS("said: quiet until the player, in cover, is above half health", state.pinSaid) &&
           DRAWL_AT_LEAST("cover ticks", fight.coverTicks, kPinnedMinCoverTicks);
}

// The first companion within reach starts the sequence; the latch fires at every second
// sequence, and the line needs the player still in cover and in the fight.
bool startSequence(PinnedState& state, const Vec3& playerPos) {
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        const Ped companion = tick.peds[j];
        DRAWL_PED(companion);
        if (DRAWL_STOPS("not a companion (`group` REL_GANG_DUTCHS)", pedRelationshipGroup(companion) != kCompanionGroup)) continue;
        const bool inReach = isWithin(distance3d(playerPos, entityCoords(companion)), kCompanionReachM);
        if (!DRAWL_NEEDS("companion beyond {} m (`pos`)", inReach, kCompanionReachM)) continue;
        state.pinSaid = true;
        state.pinDrawArmed = true;
        if (DRAWL_DWELL(state.pinLatch, kPinnedDwellMs) &&
            DRAWL_NEEDS("player no longer `in_cover`", isPedInCover(tick.playerPed)) &&
            DRAWL_NEEDS("player not `in_combat` [inCombat]", fight.inCombat)) {
            speak(registry::said(kBlock, "PLAYER_PINNED_IN_COVER"));
        }
        return true;
    }
    return false;
}

}  // namespace

void pinnedInCoverLine(PinnedState& state) {
    if (!gateAOpen()) return;
    const Vec3 playerPos = entityCoords(tick.playerPed);
    if (isBulletInArea(playerPos, kBulletNearM)) ++fight.coverTicks;

    if (!gateBOpen(state)) {
        if (!isHurt(tick.playerPed)) state.pinSaid = false;
        return;
    }
    state.pinDraw = gameRandomInt(0, 100);
    state.pinDrawArmed = false;
    // Every draw arms the next one. Left clear after a good draw with no companion close,
    // or with no peds listed, the flag would keep gate B shut for the rest of the game.
    if (!DRAWL_AT_LEAST("`game_random` draw", state.pinDraw, kPinnedMinDraw) || !startSequence(state, playerPos)) {
        state.pinDrawArmed = true;
    }
}
