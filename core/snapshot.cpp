/*
 * Copies the game's state into `tick`, then counts the hostile peds on the copied list. The
 * snapshot has to run first: the census scans the ped list and player ped it stored, and the
 * cooldown gates expire against the clock it has just read. Each ped's position, combat and death
 * are asked of the game during the census itself, not held in the snapshot.
 */
#include "core/snapshot.h"

#include "core/distance.h"
#include "core/explain.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "host/platform.h"

namespace {

// Attach point per weapon cell; cells four and five both ask for point 3.
constexpr int32_t kWeaponAttachPoints[kWeaponSlotCount] = {0, 1, 2, 3, 3, 6, 7, 8, 9, 10, 13};
constexpr int32_t kStandingGlobal = 11170;
constexpr float kCensusRangeM = 100.0f;
constexpr int32_t kSeveralHostiles = 2;

int32_t readStanding() {
    const uint64_t* cell = hostGlobal(kStandingGlobal);
    // Keeps the low 32 bits of the 64-bit cell, reread as signed: 0xFFFFFFFF gives -1. A null cell
    // gives 0.
    return cell ? static_cast<int32_t>(static_cast<uint32_t>(*cell)) : 0;
}

int32_t readPeds(int32_t* peds) {
    const int32_t count = hostPeds(peds, kPedCapacity);
    // A host answering outside the array's bounds must not make a scan read past it.
    if (count < 0) return 0;
    return count > kPedCapacity ? kPedCapacity : count;
}

const char* voiceFor(Ped ped) {
    if (isPedModel(ped, kModelArthur)) return "arthur";
    if (isPedModel(ped, kModelJohn)) return "john_player";
    return "0";
}

}  // namespace

void takeTickSnapshot() {
    for (int32_t cell = 0; cell < kWeaponSlotCount; ++cell) {
        currentPedWeapon(playerPedId(), &tick.weaponSlots[cell], kWeaponAttachPoints[cell]);
    }
    tick.tickNow = static_cast<int32_t>(systemTickCount());
    tick.standing = readStanding();
    tick.playerIndex = localPlayerIndex();
    tick.playerPed = playerPedId();
    tick.missionFlag = missionFlagSet();
    tick.pedCount = readPeds(tick.peds);

    gates.fightSecondGate.expire(tick.tickNow);
    gates.tauntCooldown.expire(tick.tickNow);
    gates.wagonCooldown.expire(tick.tickNow);
    gates.blizzardCooldown.expire(tick.tickNow);

    tick.voiceName = voiceFor(tick.playerPed);
    // Needs both a playing speech and the mission flag. Triggers that run before the fight tracker
    // see the zero in this same tick.
    if (isAnySpeechPlaying(tick.playerPed) && tick.missionFlag) fight.fightSeconds = 0;
    tick.playerUnarmed = static_cast<Hash>(tick.weaponSlots[0]) == kUnarmedWeapon;
    const bool utopiaLoaded = hasScriptLoaded("utopia1");
    tick.speechGate = !(utopiaLoaded && tick.missionFlag);
}

namespace {

// Group and player flag are both read before either is tested; after that, a failed test returns
// early and spares the remaining queries. Unknown coordinates make the distance NaN, which fails
// the range test, so such a ped is not counted.
bool countsAsHostile(Ped ped, Ped playerPed) {
    const Hash group = pedRelationshipGroup(ped);
    const bool player = isPedAPlayer(ped);
    if (DRAWL_STOPS("a companion (`group` REL_GANG_DUTCHS)", group == kCompanionGroup) ||
        DRAWL_STOPS("`is_player`", player)) {
        return false;
    }
    const Vec3 playerPos = entityCoords(playerPed);
    const bool near = isWithin(distance3d(playerPos, entityCoords(ped)), kCensusRangeM);
    if (!DRAWL_NEEDS("beyond {} m (`pos`)", near, kCensusRangeM)) return false;
    if (!DRAWL_NEEDS("not `in_combat`", isPedInCombat(ped, 0))) return false;
    const bool human = isPedHuman(ped);
    const bool dead = isPedDeadOrDying(ped);
    return DRAWL_NEEDS("not `human`", human) && !DRAWL_STOPS("`dead`", dead);
}

}  // namespace

void runHostileCensus() {
    // A count, not a text of list indices: where a lone enemy stands in the game's list
    // says nothing about how many enemies there are.
    int32_t hostiles = 0;
    DRAWL_PATH("multipleEnemies: a hostile");
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        DRAWL_PED(tick.peds[i]);
        if (countsAsHostile(tick.peds[i], tick.playerPed)) ++hostiles;
    }
    DRAWL_PATH("multipleEnemies");
    // One hostile gives false, two give true. The flag is rewritten every tick, so an empty list
    // clears it.
    tick.multipleEnemies = DRAWL_AT_LEAST("hostiles counted", hostiles, kSeveralHostiles);
}
