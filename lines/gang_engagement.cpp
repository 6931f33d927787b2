/*
 * Speaks when the player, armed and in reasonable health, has fought several enemies for a while
 * with a companion near. With the gate open, a draw is made if one is due, and scanPairs hands
 * each listed ped to stepPair once for every companion in reach. A pair must pass the foe, range
 * and draw tests, then the dwell, then the view test. Speaking starts a hold that keeps the gate
 * closed until expireHold lifts it.
 */
#include "lines/gang_engagement.h"

#include "core/explain.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/enemy_fire.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("gang_engagement");

constexpr float kCompanionReachM = 30.0f;
constexpr float kEnemyReachM = 30.0f;
constexpr int32_t kMinFightSeconds = 10;
constexpr int32_t kMinDraw = 50;
constexpr int32_t kEngageDwellMs = registry::rest(kBlock, "gang_engagement_dwell").leastMs;
constexpr int32_t kHoldMinMs = registry::rest(kBlock, "gang_engagement_hold").leastMs;
constexpr int32_t kHoldMaxMs = registry::rest(kBlock, "gang_engagement_hold").mostMs;

bool gateOpen(const GangEngagementState& state) {
    return !DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", isAmbientSpeechPlaying(tick.playerPed)) &&
           DRAWL_NEEDS("speech gate closed (`mission_flag` with `utopia1_loaded`)", tick.speechGate) &&
           !DRAWL_STOPS("hold since the line at game timer {u}", state.engageHold, state.engageStamp) &&
           !DRAWL_STOPS("player unarmed (`weapon_unarmed` at `weapons` point \"0\")", tick.playerUnarmed) && DRAWL_NEEDS("not several enemies [multipleEnemies]", tick.multipleEnemies);
}

// The foe tests depend on the ped; fight time and health are the same for each ped, and are asked
// only once a foe is found.
bool enemyQualifies(Ped enemy) {
    return isFightingFoe(enemy, tick.playerPed) &&
           DRAWL_AT_LEAST("fight seconds [fightSeconds]", fight.fightSeconds, kMinFightSeconds) &&
           DRAWL_NEEDS("player below half health (`health` under half `max_health`)", hasHalfHealth(tick.playerPed));
}

// The dwell is used up before the view is tested, so a blocked view starts it over.
void stepPair(GangEngagementState& state, Ped enemy, const Vec3& playerPos) {
    if (!enemyQualifies(enemy)) return;
    // Worked out ahead of the range test because both failures share one branch: an enemy out of
    // reach also asks for a new draw when the present one is low. A draw of 30 arms a new one,
    // made on the next tick with an open gate and not within this scan; a draw of 70 is kept until
    // the line is spoken or the gate closes.
    const bool badDraw = state.engageDraw < kMinDraw;
    if (!DRAWL_NEEDS("enemy beyond {} m (`pos`)", isWithinReach(playerPos, enemy, kEnemyReachM), kEnemyReachM) ||
        DRAWL_STOPS("`game_random` draw {} < {}", badDraw, state.engageDraw, kMinDraw)) {
        if (badDraw) state.engageDrawArmed = true;
        return;
    }
    if (!DRAWL_DWELL(state.engageLatch, kEngageDwellMs)) return;
    if (!DRAWL_NEEDS("enemy not in the player's view (the player's `sees_in_front`)", hasClearLineOfSightInFront(tick.playerPed, enemy))) return;
    speak(registry::said(kBlock, "player_combat_engage_gang"));
    // The gate is not tested again during the scan, so the hold takes effect from the next tick.
    state.engageHold = true;
    state.engageDrawArmed = true;
    state.engageStamp = gameTimer();
}

// A companion out of reach makes none of his pairs count, and touches nothing.
void scanPairs(GangEngagementState& state) {
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t i = 0; i < tick.pedCount; ++i) {
        const Ped companion = tick.peds[i];
        DRAWL_PED(companion);
        if (DRAWL_STOPS("not a companion (`group` REL_GANG_DUTCHS)", pedRelationshipGroup(companion) != kCompanionGroup)) continue;
        const bool companionNear = isWithinReach(playerPos, companion, kCompanionReachM);
        if (!DRAWL_NEEDS("companion beyond {} m (`pos`)", companionNear, kCompanionReachM)) continue;
        for (int32_t j = 0; j < tick.pedCount; ++j) {
            DRAWL_PAIR(companion, tick.peds[j]);
            stepPair(state, tick.peds[j], playerPos);
        }
    }
}

// The bound is drawn anew every tick, so the hold ends soon after its shortest length.
void expireHold(GangEngagementState& state) {
    if (!state.engageHold) return;
    // Drawn only while a hold stands, so an idle trigger takes no random numbers from the game
    // here.
    const int32_t holdMs = gameRandomInt(kHoldMinMs, kHoldMaxMs);
    if (hasElapsed(gameTimer(), state.engageStamp, holdMs)) state.engageHold = false;
}

}  // namespace

void gangEngagementLine(GangEngagementState& state) {
    if (!gateOpen(state)) {
        // Speech, a hold, an unarmed player or too few enemies each discard the old draw; an empty
        // ped list under an open gate leaves it as it is.
        state.engageDrawArmed = true;
    } else if (DRAWL_NEEDS("no peds listed", tick.pedCount > 0)) {
        drawChanceIfArmed(state.engageDrawArmed, state.engageDraw);
        scanPairs(state);
    }
    // Stays outside the branches above: the hold is itself a reason for the gate to be closed, so
    // lifting it only under an open gate would leave it standing for good.
    expireHold(state);
}
