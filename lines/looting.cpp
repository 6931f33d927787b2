/*
 * Speaks a line when the player loots a human body with a companion close by. With the gate open,
 * a tick takes a random draw if one is asked for, then pairs each companion with every listed ped
 * until a pair passes the body, distance, draw and rest tests. A closed gate asks for a fresh
 * draw, so a poor one lasts for the whole looting stretch and is not retried every tick.
 */
#include "lines/looting.h"

#include "core/distance.h"
#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "host/natives.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("looting");

constexpr int32_t kLootingTask = 445;
constexpr int32_t kLootMinDraw = 66;
constexpr float kCompanionReachM = 10.0f;  // farther fails
constexpr float kBodyReachM = 0.5f;        // must be nearer
constexpr uint32_t kHoldBeforeLineMs = 1000;
constexpr int32_t kLootRestMs = registry::rest(kBlock, "looting_rest").leastMs;

bool gateOpen() {
    const bool speaking = isAmbientSpeechPlaying(tick.playerPed);
    const bool looting = isTaskActive(tick.playerPed, kLootingTask);
    return !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", speaking) &&
           DRAWL_NEEDS("player's `tasks` lack {}", looting, kLootingTask) &&
           DRAWL_NEEDS("speech gate closed (`mission_flag` with `utopia1_loaded`)", tick.speechGate) && !DRAWL_STOPS("player `in_combat` [inCombat]", fight.inCombat);
}

// The quoted text gives the reason for turning a ped down, so it reads as the opposite of the
// condition beside it: "not `dead`" goes with a test that needs a dead ped.
bool isHumanBody(Ped ped) {
    return DRAWL_NEEDS("not `dead`", isPedDeadOrDying(ped)) && !DRAWL_STOPS("`is_player`", isPedAPlayer(ped)) &&
           DRAWL_NEEDS("not `human`", isPedHuman(ped));
}

void speakOverBody(LootingState& state, Ped body) {
    // Holds the whole script; nothing is tested again afterwards.
    waitForGame(kHoldBeforeLineMs);
    // Stamped after the hold, so the rest counts from the line itself. The cleared ready flag
    // keeps later pairs of the same scan silent.
    state.lootStamp = gameTimer();
    state.lootReady = false;
    speak(isPedMale(body) ? registry::said(kBlock, "LOOTING_MALE_BODY") : registry::said(kBlock, "LOOTING_FEMALE_BODY"));
}

void standOverBody(LootingState& state, const Vec3& companionPos, Ped body) {
    if (!isHumanBody(body)) return;
    const Vec3 playerPos = entityCoords(tick.playerPed);
    const Vec3 bodyPos = entityCoords(body);
    const bool companionNear = isWithin(distance3d(playerPos, companionPos), kCompanionReachM);
    if (!DRAWL_NEEDS("companion beyond {} m (`pos`)", companionNear, kCompanionReachM)) return;
    // A draw of 66 passes. One of 40 returns here for every body, before the code that ends the
    // rest, until the gate closes and a new draw is asked for.
    if (!DRAWL_AT_LEAST("`game_random` draw", state.lootDraw, kLootMinDraw)) return;
    const bool overBody = isNearerThan(distance3d(playerPos, bodyPos), kBodyReachM);
    if (!DRAWL_NEEDS("body not within {} m (`pos`)", overBody, kBodyReachM)) return;
    if (DRAWL_NEEDS("rest until game timer {u}", state.lootReady, addMs(state.lootStamp, kLootRestMs))) {
        speakOverBody(state, body);
    }
    // The rest ends only over a body, and asks for a fresh draw for the next stretch.
    if (!hasElapsed(gameTimer(), state.lootStamp, kLootRestMs)) return;
    state.lootReady = true;
    state.lootDrawArmed = true;
}

}  // namespace

void lootingLines(LootingState& state) {
    if (!gateOpen()) {
        state.lootDrawArmed = true;
        return;
    }
    if (state.lootDrawArmed) {
        state.lootDraw = gameRandomInt(0, 100);
        state.lootDrawArmed = false;
    }
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped companion = tick.peds[i];
        DRAWL_PED(companion);
        if (DRAWL_STOPS("not a companion (`group` REL_GANG_DUTCHS)", pedRelationshipGroup(companion) != kCompanionGroup)) continue;
        const Vec3 companionPos = entityCoords(companion);
        for (int32_t j = 0; j < tick.pedCount; ++j) {
            DRAWL_PAIR(companion, tick.peds[j]);
            standOverBody(state, companionPos, tick.peds[j]);
        }
    }
}
