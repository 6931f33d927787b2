// Every value that more than one block of the tick reads, grouped by owner. All have static
// storage and start at zero when the plug-in is loaded; nothing here is ever freed.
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
    int32_t standing = 0;
    int32_t playerIndex = 0;
    Ped playerPed = 0;
    bool missionFlag = false;
    int32_t peds[kPedCapacity] = {};
    int32_t pedCount = 0;  // always within 0..kPedCapacity
    const char* voiceName = "0";
    bool speechGate = true;
    bool multipleEnemies = false;
};
extern TickSnapshot tick;

// Clock and weapon state of the tick: written by the snapshot every tick.
extern int32_t tickNow;  // GetTickCount() at the start of the tick
extern bool playerUnarmed;

// Fight state: written by the fight tracker from this tick's world, so the triggers before
// it in the tick see the previous tick's values; fightSeconds is also zeroed by the snapshot.
// Never reset as a whole.
extern bool inCombat;
extern int32_t fightSeconds;
extern bool fightEngaged;
extern bool tauntReady;
extern bool groupFoeFlag;
extern bool enemyFar;
extern double lastPedDistance;
extern Entity aimTarget;  // also re-queried by the missed-shot lines
extern double aimTargetDistance;
extern int32_t coverTicks;  // raised by the pinned-in-cover line, lowered per fight second

// Cooldown gates: each set by its owner, cleared by the snapshot once its deadline passes.
extern CooldownGate fightSecondGate;   // fight tracker
extern CooldownGate tauntCooldown;     // combat taunts
extern CooldownGate wagonCooldown;     // wagon spur lines
extern CooldownGate blizzardCooldown;  // blizzard spur line
