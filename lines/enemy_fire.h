// Tests shared by the combat reaction lines: who counts as a foe, reach and range, the draw.
#pragma once

#include "core/distance.h"
#include "core/shared_state.h"
#include "host/natives.h"

// A living human, not a player, in combat with the player's ped.
inline bool isFightingFoe(Ped ped, Ped playerPed) {
    return !isPedDeadOrDying(ped) && isPedHuman(ped) && !isPedAPlayer(ped) &&
           isPedInCombat(ped, playerPed);
}

// Bullets only count from a fight against several enemies, with the player armed and free
// to speak.
inline bool bulletLinesGateOpen() {
    return !isAmbientSpeechPlaying(tick.playerPed) && tick.speechGate && !playerUnarmed &&
           tick.multipleEnemies;
}

// Within reach (3D, the limit included).
inline bool isWithinReach(const Vec3& playerPos, Entity entity, float reachM) {
    return isWithin(distance3d(playerPos, entityCoords(entity)), reachM);
}

// A shooter too close is a close-quarters matter; one too far off is not aiming at the player.
inline bool isShooterAtMiddleRange(const Vec3& playerPos, Ped shooter) {
    constexpr float kMinExclusiveM = 10.0f;
    constexpr float kMaxInclusiveM = 30.0f;
    const float range = distance3d(playerPos, entityCoords(shooter));
    return isBeyond(range, kMinExclusiveM) && isWithin(range, kMaxInclusiveM);
}

// A chance out of 100, drawn from the game only when the trigger has asked for a new one.
inline void drawChanceIfArmed(bool& drawArmed, int32_t& draw) {
    if (!drawArmed) return;
    draw = gameRandomInt(0, 100);
    drawArmed = false;
}
