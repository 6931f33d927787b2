#include "lines/unseen_fire.h"

#include <limits>

#include "core/distance.h"
#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("unseen_fire");

constexpr float kShooterMinRangeM = 30.0f;
constexpr float kImpactReachM = 5.0f;
constexpr int32_t kUnseenMinRoll = 50;
constexpr int32_t kUnseenRestMs = registry::rest(kBlock, "unseen_fire_rest").leastMs;

bool gateOpen() {
    return DRAWL_NEEDS("player not `in_combat` [inCombat]", fight.inCombat) &&
           DRAWL_NEEDS("player not `in_cover`", isPedInCover(tick.playerPed)) &&
           !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", isAmbientSpeechPlaying(tick.playerPed));
}

// A fallen shooter the player cannot see and that is not on screen.
bool qualifies(Ped ped) {
    return DRAWL_NEEDS("not `dead`", isPedDeadOrDying(ped)) &&
           !DRAWL_STOPS("in the player's line of sight (the player `sees` it)", hasClearLineOfSight(tick.playerPed, ped)) &&
           !DRAWL_STOPS("`is_player`", isPedAPlayer(ped)) && !DRAWL_STOPS("`on_screen`", isEntityOnScreen(ped)) &&
           DRAWL_NEEDS("not `human`", isPedHuman(ped)) &&
           DRAWL_NEEDS("not in combat with the player (`combat_with`)", isPedInCombat(ped, tick.playerPed));
}

// Where the ped's last shot landed. The game may write nothing; the point then stays NaN,
// which fails every distance test, instead of borrowing another ped's impact.
Vec3 lastImpact(Ped ped) {
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    Vec3 impact{kNone, kNone, kNone};
    pedLastWeaponImpactCoord(ped, impact);
    return impact;
}

void testPed(UnseenFireState& state, Ped ped, const Vec3& playerPos) {
    const Vec3 foePos = entityCoords(ped);
    const float impactDistance = distance3d(playerPos, lastImpact(ped));
    const bool impactNear = isNearerThan(impactDistance, kImpactReachM);
    // Drawn only for an impact close by; the test below reads it only then.
    const int32_t roll = impactNear ? gameRandomInt(0, 100) : 0;
    state.unseenSpoke = false;

    const bool shooterFar = isAtLeast(distance3d(playerPos, foePos), kShooterMinRangeM);
    if (!DRAWL_NEEDS("shooter nearer than {} m (`pos`)", shooterFar, kShooterMinRangeM) ||
        !DRAWL_NEEDS("last `impact` {} m away, not nearer than {}", impactNear, impactDistance, kImpactReachM)) {
        return;
    }
    if (DRAWL_STOPS("player aiming (INPUT_AIM `pressed` on pad 0)", isControlPressed(0, kAimControl)) ||
        !DRAWL_AT_LEAST("`crt_rand` roll", roll, kUnseenMinRoll)) {
        return;
    }
    if (!DRAWL_NEEDS("rest until game timer {u}", hasElapsed(gameTimer(), state.unseenStamp, kUnseenRestMs),
                     addMs(state.unseenStamp, kUnseenRestMs))) {
        return;
    }
    state.unseenSpoke = true;
    speak(registry::said(kBlock, "player_under_fire_unseen"));
    state.unseenStamp = gameTimer();
}

}  // namespace

void unseenFireLine(UnseenFireState& state) {
    if (!gateOpen()) return;
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped ped = tick.peds[i];
        DRAWL_PED(ped);
        const Vec3 playerPos = entityCoords(tick.playerPed);
        // A line at the ped before, also the last ped of an earlier pass, restarts the rest.
        if (state.unseenSpoke) state.unseenStamp = gameTimer();
        if (!qualifies(ped)) {
            state.unseenSpoke = false;
            continue;
        }
        testPed(state, ped, playerPos);
    }
}
