// One typed wrapper per game function the plug-in calls, named for what it answers.
// Each pushes exactly the arguments the game expects, in order.
#pragma once

#include <cstdint>

#include "host/native_call.h"

using Ped = int32_t;
using Entity = int32_t;
using Vehicle = int32_t;
using Hash = uint32_t;

struct SpeechRequest;

// How the frame cache treats each native the plug-in calls, one row each; a wrapper whose
// native has no row does not compile. A reading of the world is kept until the next wait or
// speech request; the other rows say why they are asked every time and what they forget.
inline constexpr NativeRule kNativeRules[] = {
    // Asked every time: a fresh number on each call.
    {0xD53343AA4FB7DD28, Kept::never},  // gameRandomInt
    // Asked every time: they write through a pointer the plug-in hands over.
    {0x3A87E44BB9A01D54, Kept::never},  // currentPedWeapon
    {0xA6817C110B830EAD, Kept::never},  // entityPlayerIsFreeAimingAt
    {0x6C4D0409BA1A2BC2, Kept::never},  // pedLastWeaponImpactCoord
    // Called for their effect on the game.
    {0xDA76A9F39210D365, Kept::never},  // entityModel: made before each shop-scan test; changes no answer
    {0x8E04FEDD28D42462, Kept::never, Forgets::everything},  // playAmbientSpeech: the speaking queries change
    {0x0361096D6CE4372C, Kept::never, Forgets::damageAnswers},  // clearPlayerHasDamagedNonAnimalPed
    // A reading that clearing the damage record changes.
    {0x16C8D205DD5A2E90, Kept::tillWaitOrDamageClear},  // hasPlayerDamagedNonAnimalPed
    // Readings of the world.
    {0x4F67E8ECA7D3F667},  // gameTimer
    {0x096275889B8E0EE0},  // playerPedId
    {0x217E9DC48139933D},  // localPlayerIndex
    {0xB15CD1CF58771DE1},  // missionFlagSet
    {0xE97BD36574F8B0A6},  // hasScriptLoaded
    {0xFD340785ADF8CFB7},  // textHash
    {0xFFB7E74E041150A4},  // windSpeed
    {0x0C02DABFA3B98176},  // cashBalance
    {0x4200F14D6F840A9A},  // isInteriorScene
    {0xABC532F9098BFD9D},  // playerWantedLevel
    {0xA86D5F069399F44D},  // entityCoords
    {0x0BE7F4E3CDBAFB28},  // distanceBetween
    {0xFB6BA510A533DF81},  // entitySpeed
    {0x68772DB2B2526F9F},  // isAnyHostilePedNearPoint
    {0xC652FD308772D79E},  // isBulletInArea
    {0x12534C348C6CB68B},  // isPedAPlayer
    {0xB980061DA992779D},  // isPedHuman
    {0x3317DEDB88C95038},  // isPedDeadOrDying
    {0x6D9F5FAA7488BA46},  // isPedMale
    {0xC9D55B1A358A5BF7},  // isPedModel
    {0x7DBDD04862D95F04},  // pedRelationshipGroup
    {0x82368787EA73C0F7},  // entityHealth
    {0x15D757606D170C3C},  // entityMaxHealth
    {0x613C15D5D8DB781F},  // isEntityOnScreen
    {0xB0760331C7AA4155},  // isTaskActive
    {0x16FFE42AB2D2DC59},  // pedCauseOfDeath
    {0x7B6E7BEC1143AC86},  // hasEntityBeenDamagedByEntity
    {0x4859F1FC66A6278E},  // isPedInCombat
    {0x34616828CD07F1A1},  // isPedShooting
    {0xEAD42DE3610D0721},  // canPedInCombatSeeTarget
    {0xFCDFF7B72D23A1AC},  // hasClearLineOfSight
    {0xE88F19660651D566},  // hasClearLineOfSightInFront
    {0x60DFD0691A170B88},  // isPedInCover
    {0x24B100C68C645951},  // isPedReloading
    {0x4E209B2C1EAD5159},  // isPedInMeleeCombat
    {0x47E4E977581C5B55},  // isPedRagdoll
    {0x30E7C16B12DA8211},  // isWeaponThrowable
    {0x9DE327631295B4C2},  // isPedSwimming
    {0x57E457CD2C0FC168},  // isPedSprinting
    {0x53E8CB4F48BFE623},  // isPedClimbing
    {0xFB92A102F1C4DFA3},  // isPedFalling
    {0xCEDABC5900A0BF97},  // isPedJumping
    {0x2E0E1C2B4F6CB339},  // isPedInAnyBoat
    {0x6F972C1AB75A1ED0},  // isPedInAnyTrain
    {0x460BC76A0E10655E},  // isPedOnMount
    {0x6094AD011A2EA87D},  // vehiclePedIsUsing
    {0x9072C8B49907BFAD},  // isAmbientSpeechPlaying
    {0x729072355FA39EC9},  // isAnySpeechPlaying
    {0xCC9AA18DCC7084F4},  // isScriptedSpeechPlaying
    {0x932C2D096A2C3FFF},  // isAmbientSpeechDisabled
    {0xF3A21BCD95725A4A},  // isControlPressed
    {0x1CEA6BFDF248E5D9},  // isControlEnabled
};

// Never defined: reaching it makes rule() no constant, so a wrapper without a row fails to build.
void nativeWithoutRule();

consteval NativeRule rule(uint64_t hash) {
    for (const NativeRule& row : kNativeRules) {
        if (row.hash == hash) return row;
    }
    nativeWithoutRule();
    return NativeRule{hash, Kept::never};
}

// --- Clock, player, world
inline int32_t gameTimer() { return nativeInt<rule(0x4F67E8ECA7D3F667)>(); }
inline Ped playerPedId() { return nativeInt<rule(0x096275889B8E0EE0)>(); }
inline int32_t localPlayerIndex() { return nativeInt<rule(0x217E9DC48139933D)>(); }
inline bool missionFlagSet() { return nativeBool<rule(0xB15CD1CF58771DE1)>(); }
inline bool hasScriptLoaded(const char* name) { return nativeBool<rule(0xE97BD36574F8B0A6)>(name); }
inline Hash textHash(const char* text) {
    return static_cast<Hash>(nativeInt<rule(0xFD340785ADF8CFB7)>(text));
}
inline int32_t gameRandomInt(int32_t min, int32_t max) {
    return nativeInt<rule(0xD53343AA4FB7DD28)>(min, max);
}
inline float windSpeed() { return nativeFloat<rule(0xFFB7E74E041150A4)>(); }
inline int32_t cashBalance() { return nativeInt<rule(0x0C02DABFA3B98176)>(); }
inline bool isInteriorScene() { return nativeBool<rule(0x4200F14D6F840A9A)>(); }
inline int32_t playerWantedLevel(int32_t player) { return nativeInt<rule(0xABC532F9098BFD9D)>(player); }

// --- Geometry
inline Vec3 entityCoords(Entity entity) {
    return nativeVec3<rule(0xA86D5F069399F44D)>(entity, 1, 1);
}
inline float distanceBetween(const Vec3& a, const Vec3& b, bool useZ) {
    return nativeFloat<rule(0x0BE7F4E3CDBAFB28)>(a.x, a.y, a.z, b.x, b.y, b.z, useZ);
}
inline float distance3d(const Vec3& a, const Vec3& b) { return distanceBetween(a, b, true); }
inline float distance2d(const Vec3& a, const Vec3& b) { return distanceBetween(a, b, false); }
inline float entitySpeed(Entity entity) { return nativeFloat<rule(0xFB6BA510A533DF81)>(entity); }
inline bool isAnyHostilePedNearPoint(Ped ped, const Vec3& point, float radius) {
    return nativeBool<rule(0x68772DB2B2526F9F)>(ped, point.x, point.y, point.z, radius);
}
inline bool isBulletInArea(const Vec3& centre, float radius) {
    return nativeBool<rule(0xC652FD308772D79E)>(centre.x, centre.y, centre.z, radius, 0);
}

// --- Ped identity and condition
inline bool isPedAPlayer(Ped ped) { return nativeBool<rule(0x12534C348C6CB68B)>(ped); }
inline bool isPedHuman(Ped ped) { return nativeBool<rule(0xB980061DA992779D)>(ped); }
inline bool isPedDeadOrDying(Ped ped) { return nativeBool<rule(0x3317DEDB88C95038)>(ped, 1); }
inline bool isPedMale(Ped ped) { return nativeBool<rule(0x6D9F5FAA7488BA46)>(ped); }
inline bool isPedModel(Ped ped, Hash model) { return nativeBool<rule(0xC9D55B1A358A5BF7)>(ped, model); }
inline Hash pedRelationshipGroup(Ped ped) {
    return static_cast<Hash>(nativeInt<rule(0x7DBDD04862D95F04)>(ped));
}
inline Hash entityModel(Entity entity) {
    return static_cast<Hash>(nativeInt<rule(0xDA76A9F39210D365)>(entity));
}
inline int32_t entityHealth(Entity entity) { return nativeInt<rule(0x82368787EA73C0F7)>(entity); }
inline int32_t entityMaxHealth(Entity entity) { return nativeInt<rule(0x15D757606D170C3C)>(entity, 1); }
inline bool isEntityOnScreen(Entity entity) { return nativeBool<rule(0x613C15D5D8DB781F)>(entity); }
inline bool isTaskActive(Ped ped, int32_t task) { return nativeBool<rule(0xB0760331C7AA4155)>(ped, task); }
inline Hash pedCauseOfDeath(Ped ped) {
    return static_cast<Hash>(nativeInt<rule(0x16FFE42AB2D2DC59)>(ped));
}
inline bool hasEntityBeenDamagedByEntity(Entity victim, Entity attacker) {
    return nativeBool<rule(0x7B6E7BEC1143AC86)>(victim, attacker, 1, 1);
}

// --- Combat and sight
inline bool isPedInCombat(Ped ped, Ped target) { return nativeBool<rule(0x4859F1FC66A6278E)>(ped, target); }
inline bool isPedShooting(Ped ped) { return nativeBool<rule(0x34616828CD07F1A1)>(ped); }
inline bool canPedInCombatSeeTarget(Ped ped, Ped target) {
    return nativeBool<rule(0xEAD42DE3610D0721)>(ped, target);
}
inline bool hasClearLineOfSight(Entity from, Entity to) {
    return nativeBool<rule(0xFCDFF7B72D23A1AC)>(from, to, 16);
}
inline bool hasClearLineOfSightInFront(Entity from, Entity to) {
    return nativeBool<rule(0xE88F19660651D566)>(from, to, 16);
}
inline bool isPedInCover(Ped ped) { return nativeBool<rule(0x60DFD0691A170B88)>(ped, 0, 0); }
inline bool isPedReloading(Ped ped) { return nativeBool<rule(0x24B100C68C645951)>(ped); }
inline bool isPedInMeleeCombat(Ped ped) { return nativeBool<rule(0x4E209B2C1EAD5159)>(ped); }
inline bool isPedRagdoll(Ped ped) { return nativeBool<rule(0x47E4E977581C5B55)>(ped); }
// Writes the handle the player aims at into *target; leaves it as it was when the game writes nothing.
inline void entityPlayerIsFreeAimingAt(int32_t player, Entity* target) {
    nativeVoid<rule(0xA6817C110B830EAD)>(player, target);
}
// Writes the point the ped's last shot hit; a point the game does not write keeps its value.
inline void pedLastWeaponImpactCoord(Ped ped, Vec3& point) {
    uint64_t cells[3] = {native_detail::encode(point.x), native_detail::encode(point.y),
                         native_detail::encode(point.z)};
    nativeVoid<rule(0x6C4D0409BA1A2BC2)>(ped, cells);
    point = Vec3{native_detail::lowFloat(cells[0]), native_detail::lowFloat(cells[1]),
                 native_detail::lowFloat(cells[2])};
}
inline bool hasPlayerDamagedNonAnimalPed(Ped ped) { return nativeBool<rule(0x16C8D205DD5A2E90)>(ped); }
inline void clearPlayerHasDamagedNonAnimalPed(Ped ped) { nativeVoid<rule(0x0361096D6CE4372C)>(ped); }

// --- Weapons
// Writes the ped's weapon at the attach point into *cell; the call's own answer is not needed.
inline void currentPedWeapon(Ped ped, int32_t* cell, int32_t attachPoint) {
    nativeVoid<rule(0x3A87E44BB9A01D54)>(ped, cell, 0, attachPoint, 1);
}
inline bool isWeaponThrowable(Hash weapon) { return nativeBool<rule(0x30E7C16B12DA8211)>(weapon); }

// --- Movement and state of the player's ped
inline bool isPedSwimming(Ped ped) { return nativeBool<rule(0x9DE327631295B4C2)>(ped); }
inline bool isPedSprinting(Ped ped) { return nativeBool<rule(0x57E457CD2C0FC168)>(ped); }
inline bool isPedClimbing(Ped ped) { return nativeBool<rule(0x53E8CB4F48BFE623)>(ped); }
inline bool isPedFalling(Ped ped) { return nativeBool<rule(0xFB92A102F1C4DFA3)>(ped); }
inline bool isPedJumping(Ped ped) { return nativeBool<rule(0xCEDABC5900A0BF97)>(ped); }
inline bool isPedInAnyBoat(Ped ped) { return nativeBool<rule(0x2E0E1C2B4F6CB339)>(ped); }
inline bool isPedInAnyTrain(Ped ped) { return nativeBool<rule(0x6F972C1AB75A1ED0)>(ped); }
inline bool isPedOnMount(Ped ped) { return nativeBool<rule(0x460BC76A0E10655E)>(ped); }
inline Vehicle vehiclePedIsUsing(Ped ped) { return nativeInt<rule(0x6094AD011A2EA87D)>(ped); }

// --- Speech
inline bool isAmbientSpeechPlaying(Ped ped) { return nativeBool<rule(0x9072C8B49907BFAD)>(ped); }
inline bool isAnySpeechPlaying(Ped ped) { return nativeBool<rule(0x729072355FA39EC9)>(ped); }
inline bool isScriptedSpeechPlaying(Ped ped) { return nativeBool<rule(0xCC9AA18DCC7084F4)>(ped); }
inline bool isAmbientSpeechDisabled(Ped ped) { return nativeBool<rule(0x932C2D096A2C3FFF)>(ped); }
inline void playAmbientSpeech(Ped speaker, SpeechRequest* request) {
    nativeVoid<rule(0x8E04FEDD28D42462)>(speaker, request);
}

// --- Controls (pad 0 or 2)
inline bool isControlPressed(int32_t pad, Hash control) {
    return nativeBool<rule(0xF3A21BCD95725A4A)>(pad, control);
}
inline bool isControlEnabled(int32_t pad, Hash control) {
    return nativeBool<rule(0x1CEA6BFDF248E5D9)>(pad, control);
}
