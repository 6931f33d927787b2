#include "fight/fight_tracker.h"

#include "core/distance.h"
#include "core/shared_state.h"
#include "core/trigger_registry.h"
#include "host/natives.h"
#include "host/platform.h"

namespace {

constexpr int32_t kFightSecondMs = registry::rest(registry::block("fight_tracker"), "fight_second_gate").leastMs;
constexpr double kCalmRangeM = 30.0;   // last ped this far off: a bystander spoils the taunt
constexpr double kFarFoeRangeM = 20.0;  // a foe this far off is taunted as far

bool isFoeOfPlayer(Ped ped, Ped player) { return isPedInCombat(ped, player); }

// A living human in combat with the player.
bool isLivingHumanFoe(Ped ped, Ped player) {
    return !isPedDeadOrDying(ped) && isFoeOfPlayer(ped, player) && isPedHuman(ped);
}

bool isBusyMoving(Ped player) {
    return isPedSwimming(player) || isPedSprinting(player) || isPedClimbing(player) ||
           isPedFalling(player) || isPedInAnyBoat(player) || isPedJumping(player);
}

// The two positions are asked in this order whichever compiler builds it: the order of a
// call's arguments is the compiler's choice, and the game is asked in a fixed order.
double groundDistance(Entity from, Entity to) {
    const Vec3 toPosition = entityCoords(to);
    const Vec3 fromPosition = entityCoords(from);
    return static_cast<double>(distance2d(fromPosition, toPosition));
}

// Counts a second of gunfight at most once per second of tick-count time, judged on the
// state the previous tick left.
void countFightSecond() {
    if (gates.fightSecondGate.set || !fight.inCombat || !fight.fightEngaged) return;
    gates.fightSecondGate.set = true;
    gates.fightSecondGate.deadline = static_cast<int32_t>(systemTickCount());
    advanceFightSecond();
    ++fight.fightSeconds;
}

void updateCombatStatus(Ped player) {
    if (isPedInCombat(player, 0)) {
        fight.inCombat = true;
        return;
    }
    fight.inCombat = false;
    fight.tauntReady = false;
    fight.fightSeconds = 0;
    clearPlayerHasDamagedNonAnimalPed(player);
    fight.fightEngaged = false;
}

// A bystander while the last ped stood far off, or a player busy moving, spoils the taunt.
void calmPass(Ped player) {
    if (isAtLeast(fight.lastPedDistance, kCalmRangeM)) {
        for (int32_t i = 0; i < tick.pedCount; ++i) {
            const Ped ped = tick.peds[i];
            if (!isFoeOfPlayer(ped, player) && !isPedAPlayer(ped) && isPedHuman(ped)) {
                fight.tauntReady = false;
                break;
            }
        }
    }
    if (isBusyMoving(player)) fight.tauntReady = false;
}

void followAim(Ped player) {
    entityPlayerIsFreeAimingAt(tick.playerIndex, &aim.aimTarget);
    aim.aimTargetDistance = groundDistance(player, aim.aimTarget);
}

void checkAimedAtFoe(Ped player) {
    if (tick.playerUnarmed || !fight.fightEngaged) return;
    if (!isLivingHumanFoe(aim.aimTarget, player)) return;
    if (isAtLeast(aim.aimTargetDistance, kFarFoeRangeM)) fight.tauntReady = true;
}

void engagePass(Ped player) {
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped ped = tick.peds[i];
        fight.groupFoeFlag = pedRelationshipGroup(ped) == kGroupFoeGroup && isFoeOfPlayer(ped, player);
        if (!isPedAPlayer(ped) && isPedShooting(ped)) fight.fightEngaged = true;
        if (tick.playerUnarmed || !fight.fightEngaged) continue;
        if (canPedInCombatSeeTarget(ped, player) && isLivingHumanFoe(ped, player) &&
            !isPedAPlayer(ped)) {
            fight.tauntReady = true;
        }
    }
}

void rangePass(Ped player) {
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped ped = tick.peds[i];
        fight.lastPedDistance = groundDistance(player, ped);
        if (isLivingHumanFoe(ped, player)) fight.enemyFar = isAtLeast(fight.lastPedDistance, kFarFoeRangeM);
    }
}

}  // namespace

void trackFight() {
    const Ped player = tick.playerPed;
    countFightSecond();
    updateCombatStatus(player);
    if (tick.pedCount > 0) calmPass(player);
    followAim(player);
    checkAimedAtFoe(player);
    if (tick.pedCount > 0) {
        engagePass(player);
        rangePass(player);
    }
}

void advanceFightSecond() {
    gates.fightSecondGate.deadline = addMs(gates.fightSecondGate.deadline, kFightSecondMs);
    if (fight.coverTicks > 1) --fight.coverTicks;
}
