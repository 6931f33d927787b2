// One typed wrapper per game function the plug-in calls, named for what it answers.
// Each pushes exactly the arguments the game expects, in order, and names its row of
// kGameFunctions (host/game_functions.h), which holds the hash and the cache's rule.
#pragma once

#include <cstdint>

#include "host/native_call.h"

using Ped = int32_t;
using Entity = int32_t;
using Vehicle = int32_t;
using Hash = uint32_t;

// Gives the rest of the plug-in typed C++ calls in place of raw cells. Each wrapper finds its row
// at compile time through rowNamed and goes through nativeInt, nativeBool, nativeFloat, nativeVec3
// or nativeVoid to invokeNative, which refuses to build when the arguments or result cells differ
// from the row. With the frame cache on, the row also decides whether a repeated question reaches
// the game or gets its kept answer, so a loop that watches a reading change must pass through
// waitForGame. Answers the game writes through a pointer use nativeVoid and memory owned by the
// caller.
struct SpeechRequest;

// --- Clock, player, world
inline int32_t gameTimer() { return nativeInt<rowNamed("GET_GAME_TIMER")>(); }
inline Ped playerPedId() { return nativeInt<rowNamed("PLAYER_PED_ID")>(); }
inline int32_t localPlayerIndex() { return nativeInt<rowNamed("PLAYER_ID")>(); }
inline bool missionFlagSet() { return nativeBool<rowNamed("GET_MISSION_FLAG")>(); }
// The frame cache knows a text by its address, not its letters, so a buffer refilled in place
// between two waits can get the earlier text's answer. The same holds for textHash.
inline bool hasScriptLoaded(const char* name) { return nativeBool<rowNamed("HAS_SCRIPT_LOADED")>(name); }
inline Hash textHash(const char* text) {
    // nativeInt hands back a signed number; the cast restores the same 32 bits, so 0xFFFFFFFF
    // arrives as -1 and leaves as 0xFFFFFFFF.
    return static_cast<Hash>(nativeInt<rowNamed("GET_HASH_KEY")>(text));
}
// Its row is Kept::never: a kept answer would make each draw with the same bounds repeat until the
// next wait.
inline int32_t gameRandomInt(int32_t min, int32_t max) {
    return nativeInt<rowNamed("GET_RANDOM_INT_IN_RANGE")>(min, max);
}
inline float windSpeed() { return nativeFloat<rowNamed("GET_WIND_SPEED")>(); }
inline int32_t cashBalance() { return nativeInt<rowNamed("_MONEY_GET_CASH_BALANCE")>(); }
inline bool isInteriorScene() { return nativeBool<rowNamed("IS_INTERIOR_SCENE")>(); }
// Takes the index from localPlayerIndex, not the handle from playerPedId; both are int32_t, so the
// compiler cannot catch a mix-up.
inline int32_t playerWantedLevel(int32_t player) { return nativeInt<rowNamed("GET_PLAYER_WANTED_LEVEL")>(player); }

// --- Geometry
inline Vec3 entityCoords(Entity entity) {
    // Reads three cells, one float in each; a null result from the host gives the point (0, 0, 0).
    return nativeVec3<rowNamed("GET_ENTITY_COORDS")>(entity, 1, 1);
}
inline float distanceBetween(const Vec3& a, const Vec3& b, bool useZ) {
    return nativeFloat<rowNamed("GET_DISTANCE_BETWEEN_COORDS")>(a.x, a.y, a.z, b.x, b.y, b.z, useZ);
}
inline float distance3d(const Vec3& a, const Vec3& b) { return distanceBetween(a, b, true); }
// Leaves height out: from (0, 0, 0) to (3, 4, 12) this gives 5, where distance3d gives 13.
inline float distance2d(const Vec3& a, const Vec3& b) { return distanceBetween(a, b, false); }
inline float entitySpeed(Entity entity) { return nativeFloat<rowNamed("GET_ENTITY_SPEED")>(entity); }
inline bool isAnyHostilePedNearPoint(Ped ped, const Vec3& point, float radius) {
    return nativeBool<rowNamed("IS_ANY_HOSTILE_PED_NEAR_POINT")>(ped, point.x, point.y, point.z, radius);
}
inline bool isBulletInArea(const Vec3& centre, float radius) {
    // The last argument must be an integer or bool: the row lists it as BOOL, and 0.0f would fail
    // the build.
    return nativeBool<rowNamed("IS_BULLET_IN_AREA")>(centre.x, centre.y, centre.z, radius, 0);
}

// --- Ped identity and condition
inline bool isPedAPlayer(Ped ped) { return nativeBool<rowNamed("IS_PED_A_PLAYER")>(ped); }
inline bool isPedHuman(Ped ped) { return nativeBool<rowNamed("IS_PED_HUMAN")>(ped); }
inline bool isPedDeadOrDying(Ped ped) { return nativeBool<rowNamed("IS_PED_DEAD_OR_DYING")>(ped, 1); }
inline bool isPedMale(Ped ped) { return nativeBool<rowNamed("IS_PED_MALE")>(ped); }
inline bool isPedModel(Ped ped, Hash model) { return nativeBool<rowNamed("IS_PED_MODEL")>(ped, model); }
inline Hash pedRelationshipGroup(Ped ped) {
    return static_cast<Hash>(nativeInt<rowNamed("GET_PED_RELATIONSHIP_GROUP_HASH")>(ped));
}
// The row counts this as an effect, so every call reaches the game, even for the same entity
// within one frame, while the answers already kept stay valid.
inline Hash entityModel(Entity entity) {
    return static_cast<Hash>(nativeInt<rowNamed("GET_ENTITY_MODEL")>(entity));
}
inline int32_t entityHealth(Entity entity) { return nativeInt<rowNamed("GET_ENTITY_HEALTH")>(entity); }
inline int32_t entityMaxHealth(Entity entity) { return nativeInt<rowNamed("GET_ENTITY_MAX_HEALTH")>(entity, 1); }
inline bool isEntityOnScreen(Entity entity) { return nativeBool<rowNamed("IS_ENTITY_ON_SCREEN")>(entity); }
inline bool isTaskActive(Ped ped, int32_t task) { return nativeBool<rowNamed("GET_IS_TASK_ACTIVE")>(ped, task); }
inline Hash pedCauseOfDeath(Ped ped) {
    return static_cast<Hash>(nativeInt<rowNamed("GET_PED_CAUSE_OF_DEATH")>(ped));
}
inline bool hasEntityBeenDamagedByEntity(Entity victim, Entity attacker) {
    // The order matters: the entity that was hurt goes first, the one that hurt it second.
    return nativeBool<rowNamed("HAS_ENTITY_BEEN_DAMAGED_BY_ENTITY")>(victim, attacker, 1, 1);
}

// --- Combat and sight
inline bool isPedInCombat(Ped ped, Ped target) { return nativeBool<rowNamed("IS_PED_IN_COMBAT")>(ped, target); }
inline bool isPedShooting(Ped ped) { return nativeBool<rowNamed("IS_PED_SHOOTING")>(ped); }
inline bool canPedInCombatSeeTarget(Ped ped, Ped target) {
    return nativeBool<rowNamed("CAN_PED_IN_COMBAT_SEE_TARGET")>(ped, target);
}
inline bool hasClearLineOfSight(Entity from, Entity to) {
    return nativeBool<rowNamed("HAS_ENTITY_CLEAR_LOS_TO_ENTITY")>(from, to, 16);
}
inline bool hasClearLineOfSightInFront(Entity from, Entity to) {
    return nativeBool<rowNamed("HAS_ENTITY_CLEAR_LOS_TO_ENTITY_IN_FRONT")>(from, to, 16);
}
inline bool isPedInCover(Ped ped) { return nativeBool<rowNamed("IS_PED_IN_COVER")>(ped, 0, 0); }
inline bool isPedReloading(Ped ped) { return nativeBool<rowNamed("IS_PED_RELOADING")>(ped); }
inline bool isPedInMeleeCombat(Ped ped) { return nativeBool<rowNamed("IS_PED_IN_MELEE_COMBAT")>(ped); }
inline bool isPedRagdoll(Ped ped) { return nativeBool<rowNamed("IS_PED_RAGDOLL")>(ped); }
// Writes the handle the player aims at into *target; leaves it as it was when the game writes nothing.
inline void entityPlayerIsFreeAimingAt(int32_t player, Entity* target) {
    // The game's BOOL is dropped, so a caller can only notice that nothing was written by giving
    // *target a known value beforehand.
    nativeVoid<rowNamed("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT")>(player, target);
}
// Writes the point the ped's last shot hit; a point the game does not write keeps its value.
inline void pedLastWeaponImpactCoord(Ped ped, Vec3& point) {
    // The game's Vector3 puts each float in its own 8-byte cell, so y lies at byte 8, where Vec3
    // has it at byte 4. Passing a Vec3 directly would misplace y and let the game write past its
    // 12 bytes. Filling the cells with the old point first is what preserves it when nothing is
    // written.
    uint64_t cells[3] = {native_detail::encode(point.x), native_detail::encode(point.y),
                         native_detail::encode(point.z)};
    nativeVoid<rowNamed("GET_PED_LAST_WEAPON_IMPACT_COORD")>(ped, cells);
    // Only the low half of each cell is read, so whatever the upper half holds does not matter.
    point = Vec3{native_detail::lowFloat(cells[0]), native_detail::lowFloat(cells[1]),
                 native_detail::lowFloat(cells[2])};
}
inline bool hasPlayerDamagedNonAnimalPed(Ped ped) {
    // Kept until the next wait, a speech request or a clearing of the damage record, so asking
    // right after the clear reaches the game again.
    return nativeBool<rowNamed("HAS_PLAYER_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED")>(ped);
}
inline void clearPlayerHasDamagedNonAnimalPed(Ped ped) {
    // The kept damage answers are forgotten after the game has cleared its record; other kept
    // answers survive.
    nativeVoid<rowNamed("CLEAR_PLAYER_HAS_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED")>(ped);
}

// --- Weapons
// Writes the ped's weapon at the attach point into *cell; the call's own answer is not needed.
inline void currentPedWeapon(Ped ped, int32_t* cell, int32_t attachPoint) {
    // Never answered from the frame cache, since a kept answer would return without the game
    // writing *cell.
    nativeVoid<rowNamed("GET_CURRENT_PED_WEAPON")>(ped, cell, 0, attachPoint, 1);
}
inline bool isWeaponThrowable(Hash weapon) { return nativeBool<rowNamed("_IS_WEAPON_THROWABLE")>(weapon); }

// --- Movement and state of the player's ped
inline bool isPedSwimming(Ped ped) { return nativeBool<rowNamed("IS_PED_SWIMMING")>(ped); }
inline bool isPedSprinting(Ped ped) { return nativeBool<rowNamed("IS_PED_SPRINTING")>(ped); }
inline bool isPedClimbing(Ped ped) { return nativeBool<rowNamed("IS_PED_CLIMBING")>(ped); }
inline bool isPedFalling(Ped ped) { return nativeBool<rowNamed("IS_PED_FALLING")>(ped); }
inline bool isPedJumping(Ped ped) { return nativeBool<rowNamed("IS_PED_JUMPING")>(ped); }
inline bool isPedInAnyBoat(Ped ped) { return nativeBool<rowNamed("IS_PED_IN_ANY_BOAT")>(ped); }
inline bool isPedInAnyTrain(Ped ped) { return nativeBool<rowNamed("IS_PED_IN_ANY_TRAIN")>(ped); }
inline bool isPedOnMount(Ped ped) { return nativeBool<rowNamed("IS_PED_ON_MOUNT")>(ped); }
inline Vehicle vehiclePedIsUsing(Ped ped) { return nativeInt<rowNamed("GET_VEHICLE_PED_IS_USING")>(ped); }

// --- Speech
inline bool isAmbientSpeechPlaying(Ped ped) { return nativeBool<rowNamed("IS_AMBIENT_SPEECH_PLAYING")>(ped); }
inline bool isAnySpeechPlaying(Ped ped) { return nativeBool<rowNamed("IS_ANY_SPEECH_PLAYING")>(ped); }
inline bool isScriptedSpeechPlaying(Ped ped) { return nativeBool<rowNamed("IS_SCRIPTED_SPEECH_PLAYING")>(ped); }
inline bool isAmbientSpeechDisabled(Ped ped) { return nativeBool<rowNamed("IS_AMBIENT_SPEECH_DISABLED")>(ped); }
inline void playAmbientSpeech(Ped speaker, SpeechRequest* request) {
    // The request travels as a bare address, which is why a forward declaration of its type is
    // enough here. Afterwards every kept answer is forgotten, not just the speech ones, so the
    // next speaking query in the same frame sees the new state.
    nativeVoid<rowNamed("PLAY_PED_AMBIENT_SPEECH_NATIVE")>(speaker, request);
}

// --- Controls (pad 0 or 2)
inline bool isControlPressed(int32_t pad, Hash control) {
    // Pad and control together make the question, so each pair has its own kept answer, and a
    // press is noticed only after the next wait.
    return nativeBool<rowNamed("IS_CONTROL_PRESSED")>(pad, control);
}
inline bool isControlEnabled(int32_t pad, Hash control) {
    return nativeBool<rowNamed("IS_CONTROL_ENABLED")>(pad, control);
}
