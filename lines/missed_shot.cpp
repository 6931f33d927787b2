#include "lines/missed_shot.h"

#include "core/distance.h"
#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "host/platform.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("missed_shot");

constexpr int32_t kAimRefreshMs = registry::rest(kBlock, "missed_shot_aim_refresh").leastMs;
constexpr int32_t kMissDwellMs = registry::rest(kBlock, "missed_shot_dwell").leastMs;
constexpr float kTargetMinRangeM = 15.0f;
constexpr float kHitTargetBulletM = 2.0f;
constexpr int32_t kMinChance = 20;  // 80 of 100 draws give a line
constexpr int32_t kCurseBelow = 50;

// The first two weapon cells, asked afresh with a fresh player ped each; a throwable in
// either hand rules the lines out.
bool holdsThrowable() {
    currentPedWeapon(playerPedId(), &tick.weaponSlots[0], 0);
    currentPedWeapon(playerPedId(), &tick.weaponSlots[1], 1);
    return isWeaponThrowable(static_cast<Hash>(tick.weaponSlots[0])) ||
           isWeaponThrowable(static_cast<Hash>(tick.weaponSlots[1]));
}

// While aiming, the target is asked here once in every stretch of a little over 500 ms;
// between those, the fight tracker's query of the previous tick stands.
void refreshAimTarget(MissedShotState& state) {
    if (state.aimRefreshDue) {
        state.aimRefreshStamp = gameTimer();
        state.aimRefreshDue = false;
        entityPlayerIsFreeAimingAt(tick.playerIndex, &aim.aimTarget);
    }
    state.aimRefreshDue = hasElapsed(gameTimer(), state.aimRefreshStamp, kAimRefreshMs);
}

// A target already hit counts as missed only while a bullet passes close to it.
bool shotMissed(const Vec3& targetPos) {
    if (!hasEntityBeenDamagedByEntity(aim.aimTarget, tick.playerPed)) return true;
    return isBulletInArea(targetPos, kHitTargetBulletM);
}

bool isFarFoe(const Vec3& playerPos, const Vec3& targetPos) {
    return !DRAWL_STOPS("`dead`", isPedDeadOrDying(aim.aimTarget)) &&
           DRAWL_NEEDS("not `human`", isPedHuman(aim.aimTarget)) &&
           DRAWL_NEEDS("nearer than {} m (`pos`)", isAtLeast(distance3d(playerPos, targetPos), kTargetMinRangeM),
                       kTargetMinRangeM) &&
           DRAWL_NEEDS("not in combat with the player (`combat_with`)", isPedInCombat(aim.aimTarget, tick.playerPed));
}

void sayMiss() {
    if (DRAWL_STOPS("`crt_rand` roll below {}", runtimeRand() % 100 < kMinChance, kMinChance)) return;
    speak(runtimeRand() % 100 < kCurseBelow ? registry::said(kBlock, "GENERIC_CURSE_HIGH") : registry::said(kBlock, "MISSED_TARGET_URGENT"));
}

}  // namespace

void missedShotLines(MissedShotState& state) {
    if (DRAWL_STOPS("a `throwable` in hand", holdsThrowable())) return;
    if (!DRAWL_NEEDS("player not aiming (INPUT_AIM `pressed` on pad 0)", isControlPressed(0, kAimControl))) return;
    refreshAimTarget(state);
    if (!DRAWL_NEEDS("player not `shooting`", isPedShooting(tick.playerPed))) return;

    const Vec3 playerPos = entityCoords(tick.playerPed);
    const Vec3 targetPos = entityCoords(aim.aimTarget);
    DRAWL_PED(aim.aimTarget);
    if (!DRAWL_NEEDS("hit by the player (`damaged_by`), and no `bullets` within {} m of it", shotMissed(targetPos), kHitTargetBulletM)) {
        return;
    }
    if (!isFarFoe(playerPos, targetPos)) return;
    if (!DRAWL_DWELL(state.missLatch, kMissDwellMs)) return;
    sayMiss();
}
