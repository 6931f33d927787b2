// Every value that more than one block of the tick reads, in records by owner. All have static
// storage and are reset when the script starts; nothing here is ever freed.
#pragma once

#include <cstdint>

#include "core/timing.h"
#include "host/natives.h"

constexpr int32_t kPedCapacity = 1024;
constexpr int32_t kWeaponSlotCount = 11;

constexpr Hash kCompanionGroup = 0x3D714F12;
constexpr Hash kUnarmedWeapon = 0xA2719263;
constexpr Hash kModelArthur = 0x0D7114C9;
constexpr Hash kModelJohn = 0x00B69710;
constexpr Hash kAimControl = 0xF84FA74F;

// The world as read at the start of the tick. Written by the snapshot, and multipleEnemies
// by the census, the tick's first two blocks; every later block of the tick reads it, also
// after a wait inside the tick.
struct TickSnapshot {
    int32_t weaponSlots[kWeaponSlotCount] = {};  // missed-shot lines refresh the first two
    int32_t tickNow = 0;  // GetTickCount() at the start of the tick
    int32_t standing = 0;
    int32_t playerIndex = 0;
    Ped playerPed = 0;
    bool missionFlag = false;
    int32_t peds[kPedCapacity] = {};
    int32_t pedCount = 0;  // always within 0..kPedCapacity
    const char* voiceName = "0";
    bool playerUnarmed = false;
    bool speechGate = true;
    bool multipleEnemies = false;
};
extern TickSnapshot tick;

// Written by the fight tracker from this tick's world, so the triggers before it in the tick
// see the previous tick's values; fightSeconds is also zeroed by the snapshot, and coverTicks
// raised by the pinned-in-cover line.
struct FightState {
    bool inCombat = false;
    int32_t fightSeconds = 0;
    bool fightEngaged = false;
    bool tauntReady = false;
    bool groupFoeFlag = false;
    bool enemyFar = false;
    double lastPedDistance = 0.0;
    int32_t coverTicks = 0;
};
extern FightState fight;

// Whom the player aims at: written by the fight tracker, re-queried by the missed-shot lines.
struct AimState {
    Entity aimTarget = 0;
    double aimTargetDistance = 0.0;
};
extern AimState aim;

// Each gate is set by its owner and cleared by the snapshot once its deadline passes.
struct CooldownGates {
    CooldownGate fightSecondGate;   // fight tracker
    CooldownGate tauntCooldown;     // combat taunts
    CooldownGate wagonCooldown;     // wagon spur lines
    CooldownGate blizzardCooldown;  // blizzard spur line
};
extern CooldownGates gates;

// All of the above back to its state at load: the script's start, also when a host starts
// the script again without loading the module afresh.
void resetSharedState();
