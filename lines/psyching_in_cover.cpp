#include "lines/psyching_in_cover.h"

#include "core/distance.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"

namespace {

constexpr float kPsychRangeM = 30.0f;
constexpr float kHostileNearM = 60.0f;
constexpr int32_t kPsychDwellMs = 1000;

bool gateOpen(const PsychingState& state) {
    if (isControlPressed(0, kAimControl) || !state.psychArmed) return false;
    if (!hasHalfHealth(tick.playerPed) || playerUnarmed) return false;
    return !isAmbientSpeechPlaying(tick.playerPed) && tick.multipleEnemies && tick.speechGate;
}

// In range, in view, fighting the player, alive, human and not a player.
bool facesPlayer(Ped ped, const Vec3& playerPos) {
    const bool inRange = isWithin(distance3d(playerPos, entityCoords(ped)), kPsychRangeM);
    if (!inRange) return false;
    if (!hasClearLineOfSight(tick.playerPed, ped)) return false;
    if (!isPedInCombat(ped, tick.playerPed)) return false;
    return !isPedDeadOrDying(ped) && !isPedAPlayer(ped) && isPedHuman(ped);
}

void scanFoes(PsychingState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        if (!facesPlayer(tick.peds[j], playerPos)) continue;
        if (state.psychLatch.step(kPsychDwellMs)) state.psychPending = true;
    }
}

// Said after the scan, so several qualifying foes still give one line.
bool sayPending(PsychingState& state) {
    if (!state.psychPending) return false;
    state.psychPending = false;
    speak("player_psyching_in_cover");
    return true;
}

}  // namespace

void psychingInCoverLine(PsychingState& state) {
    if (gateOpen(state)) scanFoes(state);
    const bool spoke = sayPending(state);
    // Once per approach: only a moment with no hostile within 60 m arms the line again.
    const bool hostileNear =
        isAnyHostilePedNearPoint(tick.playerPed, entityCoords(tick.playerPed), kHostileNearM);
    if (!hostileNear) {
        state.psychArmed = true;
    } else if (spoke) {
        state.psychArmed = false;
    }
}
