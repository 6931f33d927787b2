/*
 * Speaks when the player spurs a slow mount in strong wind with no hostile near and no fight on.
 * The tests run in stages, and the cooldown is set twice: for the current tick once the
 * surroundings fit, then for a long drawn rest once the line is spoken.
 */
#include "lines/blizzard_spur.h"

#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "host/natives.h"
#include "host/platform.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("blizzard_spur");

constexpr int32_t kSpurPad = 2;
constexpr Hash kHorseSprintControl = 0x5AA007D7;
constexpr float kBlizzardWindAbove = 12.0f;
constexpr float kSlowSpeedBelowMps = 5.0f;
constexpr float kHostileRadiusM = 30.0f;
// The line rests a little over eight hours: a whole number of seconds, drawn.
constexpr const registry::Rest& kRest = registry::rest(kBlock, "blizzard_rest");
constexpr int32_t kRestBaseSeconds = kRest.leastMs / 1000;
// The added 1 makes the longest rest reachable: bounds of 10000 and 12000 ms would give a base of
// 10 and a span of 3, so 10, 11 or 12 seconds.
constexpr int32_t kRestSpanSeconds = (kRest.mostMs - kRest.leastMs) / 1000 + 1;

int32_t restAfterLineMs() { return (runtimeRand() % kRestSpanSeconds + kRestBaseSeconds) * 1000; }

}  // namespace

void blizzardSpurLine() {
    const Ped player = tick.playerPed;
    const Vec3 playerPos = entityCoords(player);
    if (!DRAWL_NEEDS("horse sprint not `pressed` on pad {}", isControlPressed(kSpurPad, kHorseSprintControl), kSpurPad) ||
        DRAWL_STOPS("rest until tick count {u}", gates.blizzardCooldown.set, gates.blizzardCooldown.deadline)) {
        return;
    }
    if (!DRAWL_NEEDS("`wind` not above {}", windSpeed() > kBlizzardWindAbove, kBlizzardWindAbove)) return;
    const float speed = entitySpeed(player);
    // Asked before the speed is tested, so the query is made for a fast mount too.
    const bool hostileNear = isAnyHostilePedNearPoint(player, playerPos, kHostileRadiusM);
    if (!DRAWL_NEEDS("player's `speed` {} m/s not below {}", speed < kSlowSpeedBelowMps, speed, kSlowSpeedBelowMps) ||
        DRAWL_STOPS("a hostile within {} m (`combat_with` the player, `pos`)", hostileNear, kHostileRadiusM)) {
        return;
    }

    // Closed for this tick only: in a fight or on foot the line stays ready for the next.
    gates.blizzardCooldown.setForThisTick(tick.tickNow);
    if (DRAWL_STOPS("player `in_combat` [inCombat]", fight.inCombat) || !DRAWL_NEEDS("player not `on_mount`", isPedOnMount(player))) {
        return;
    }

    speak(registry::said(kBlock, "spurs_horse_blizzard"));
    // Two statements keep the tick count read ahead of the random draw; as arguments of one call
    // their order would be unspecified, and a recording build notes both values.
    gates.blizzardCooldown.deadline = static_cast<int32_t>(systemTickCount());
    gates.blizzardCooldown.deadline = addMs(gates.blizzardCooldown.deadline, restAfterLineMs());
}
