#include "fight/fight_tracker.h"

#include "core/distance.h"
#include "core/explain.h"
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
    return !DRAWL_STOPS("`dead`", isPedDeadOrDying(ped)) &&
           DRAWL_NEEDS("not in combat with the player (`combat_with`)", isFoeOfPlayer(ped, player)) &&
           DRAWL_NEEDS("not `human`", isPedHuman(ped));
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
    DRAWL_PATH("fightSeconds");
    if (DRAWL_STOPS("counted a second until tick count {u}", gates.fightSecondGate.set, gates.fightSecondGate.deadline) ||
        !DRAWL_NEEDS("player not `in_combat` in the tick before", fight.inCombat) ||
        !DRAWL_NEEDS("no ped but the player `shooting` yet in this fight", fight.fightEngaged)) {
        return;
    }
    gates.fightSecondGate.set = true;
    gates.fightSecondGate.deadline = static_cast<int32_t>(systemTickCount());
    advanceFightSecond();
    ++fight.fightSeconds;
}

void updateCombatStatus(Ped player) {
    DRAWL_PATH("inCombat");
    if (DRAWL_NEEDS("player not `in_combat`", isPedInCombat(player, 0))) {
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

bool armedInAnEngagedFight() {
    return !DRAWL_STOPS("player unarmed (`weapon_unarmed` at `weapons` point \"0\")", tick.playerUnarmed) &&
           DRAWL_NEEDS("no ped but the player `shooting` yet in this fight", fight.fightEngaged);
}

void checkAimedAtFoe(Ped player) {
    DRAWL_PATH("tauntReady: the foe aimed at");
    if (!armedInAnEngagedFight()) return;
    DRAWL_PED(aim.aimTarget);
    static_cast<void>(DRAWL_NEEDS("no `aim_target`", aim.aimTarget != 0));
    if (!isLivingHumanFoe(aim.aimTarget, player)) return;
    const bool far = isAtLeast(aim.aimTargetDistance, kFarFoeRangeM);
    if (DRAWL_NEEDS("aimed at within {} m (`aim_target`, `pos`)", far, kFarFoeRangeM)) fight.tauntReady = true;
}

void engagePass(Ped player) {
    DRAWL_PATH("tauntReady: a foe who sees the player");
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped ped = tick.peds[i];
        DRAWL_PED(ped);
        fight.groupFoeFlag = pedRelationshipGroup(ped) == kGroupFoeGroup && isFoeOfPlayer(ped, player);
        if (!isPedAPlayer(ped) && isPedShooting(ped)) fight.fightEngaged = true;
        if (!armedInAnEngagedFight()) continue;
        if (DRAWL_NEEDS("`combat_sees` lacks the player", canPedInCombatSeeTarget(ped, player)) &&
            isLivingHumanFoe(ped, player) && !DRAWL_STOPS("`is_player`", isPedAPlayer(ped))) {
            fight.tauntReady = true;
        }
    }
}

// The last living human foe in the list decides.
void rangePass(Ped player) {
    DRAWL_PATH("enemyFar");
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped ped = tick.peds[i];
        DRAWL_PED(ped);
        fight.lastPedDistance = groundDistance(player, ped);
        if (isLivingHumanFoe(ped, player)) {
            const bool far = isAtLeast(fight.lastPedDistance, kFarFoeRangeM);
            fight.enemyFar = DRAWL_NEEDS("within {} m on the ground (`pos`): taunted as near", far, kFarFoeRangeM);
        }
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
