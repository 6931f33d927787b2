// Tests shared by the combat reaction lines: who counts as a foe, reach and range, the draw.
#pragma once

#include "core/distance.h"
#include "core/explain.h"
#include "core/shared_state.h"
#include "host/natives.h"

// A living human, not a player, in combat with the player's ped.
inline bool isFightingFoe(Ped ped, Ped playerPed) {
    return !DRAWL_STOPS("`dead`", isPedDeadOrDying(ped)) && DRAWL_NEEDS("not `human`", isPedHuman(ped)) &&
           !DRAWL_STOPS("`is_player`", isPedAPlayer(ped)) &&
           DRAWL_NEEDS("not in combat with the player (`combat_with`)", isPedInCombat(ped, playerPed));
}

// Bullets only count from a fight against several enemies, with the player armed and free
// to speak.
inline bool bulletLinesGateOpen() {
    return !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", isAmbientSpeechPlaying(tick.playerPed)) &&
           DRAWL_NEEDS("speech gate closed (`mission_flag` with `utopia1_loaded`)", tick.speechGate) && !DRAWL_STOPS("player unarmed (`weapon_unarmed` at `weapons` point \"0\")", tick.playerUnarmed) &&
           DRAWL_NEEDS("not several enemies [multipleEnemies]", tick.multipleEnemies);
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
    return DRAWL_NEEDS("shooter {} m away, not beyond 10 and within 30 (`pos`)",
                       isBeyond(range, kMinExclusiveM) && isWithin(range, kMaxInclusiveM), range);
}

// A chance out of 100, drawn from the game only when the trigger has asked for a new one.
inline void drawChanceIfArmed(bool& drawArmed, int32_t& draw) {
    if (!drawArmed) return;
    draw = gameRandomInt(0, 100);
    drawArmed = false;
}
