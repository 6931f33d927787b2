/*
 * Picks and speaks the player's taunts, at the law or at the enemies, once a fight has lasted long
 * enough. tauntFoes tests the fight's length and tauntWayOpen, then draws for a pause; without
 * one, and with the player free to talk, a further draw helps choose between law and enemies. A
 * standing of 0 or more selects the positive lines, and enemyFar the far ones. The cooldown in
 * gates links the passes: while it is set, tauntWayOpen stays shut.
 */
#include "fight/combat_taunts.h"

#include "core/explain.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "host/natives.h"
#include "host/platform.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("combat_taunts");
constexpr const registry::Rest& kPause = registry::rest(kBlock, "taunt_pause");

constexpr int32_t kTauntAfterFightSeconds = 10;
constexpr int32_t kPauseChanceMax = 25;   // a draw of 0..25 of 100 starts a pause
constexpr int32_t kLawTauntDrawMin = 50;  // a draw of 50..99 of 100 taunts the law
constexpr int32_t kShoutDrawMin = 50;     // a draw of 50..99 of 100 lets John shout
constexpr int32_t kPauseMinSeconds = kPause.leastMs / 1000;
// The added 1 makes the longest pause reachable: for 5000 to 34000 ms the span is 30, and a
// remainder of 0 to 29 plus 5 gives 5 to 34 seconds.
constexpr int32_t kPauseSpanSeconds = (kPause.mostMs - kPause.leastMs) / 1000 + 1;  // whole seconds

using registry::said;

struct LawLines {
    registry::SaidLine posNear;
    registry::SaidLine posFar;
    registry::SaidLine negNear;
    registry::SaidLine negFar;
};

struct FoeLines {
    registry::SaidLine posNear;
    registry::SaidLine posFar;
    registry::SaidLine negNear;
    registry::SaidLine negFar;  // said right after the shout in the same tick: its own record
    registry::SaidLine shout;   // John's gunfight shout in place of, or before, the far taunt
};

// Filled by position, and the fields share one type, so a swapped pair would still compile and
// speak the wrong line.
constexpr LawLines kLawLines = {said(kBlock, "PLAYER_TAUNT_LAW_POS_NEAR"), said(kBlock, "PLAYER_TAUNT_LAW_POS_FAR"),
                                said(kBlock, "PLAYER_TAUNT_LAW_NEG_NEAR"), said(kBlock, "PLAYER_TAUNT_LAW_NEG_FAR")};
constexpr FoeLines kSingleEnemyLines = {
    said(kBlock, "PLAYER_TAUNT_SINGLE_ENEMY_POS_NEAR"), said(kBlock, "PLAYER_TAUNT_SINGLE_ENEMY_POS_FAR"),
    said(kBlock, "PLAYER_TAUNT_SINGLE_ENEMY_NEG_NEAR"),
    said(kBlock, "PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR", registry::onSecond), said(kBlock, "GUNFIGHT_SINGLE_ENEMY")};
constexpr FoeLines kMultipleEnemiesLines = {
    said(kBlock, "PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_NEAR"), said(kBlock, "PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_FAR"),
    said(kBlock, "PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_NEAR"),
    said(kBlock, "PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_FAR", registry::onSecond),
    said(kBlock, "GUNFIGHT_MULTIPLE_ENEMIES_SHOUT")};

int32_t percentDraw() { return runtimeRand() % 100; }

// Having just hit someone opens the body even with no taunt in view; that pass can only
// start a pause, since no line is said while tauntReady is false.
bool playerJustHitSomeone() {
    const Ped player = tick.playerPed;
    return hasPlayerDamagedNonAnimalPed(player) && !gates.tauntCooldown.set &&
           !isScriptedSpeechPlaying(playerPedId()) && !isAmbientSpeechDisabled(playerPedId()) &&
           hasHalfHealth(player) && tick.speechGate;
}

// The second way never leads to a line, so the first way's tests tell why none came.
bool tauntWayOpen() {
    if (DRAWL_NEEDS("no taunt ready [tauntReady]", fight.tauntReady) &&
        !DRAWL_STOPS("pause until tick count {u}", gates.tauntCooldown.set, gates.tauntCooldown.deadline) &&
        DRAWL_NEEDS("speech gate closed (`mission_flag` with `utopia1_loaded`)", tick.speechGate)) {
        return true;
    }
    // Can succeed only when tauntReady is what failed above, since a set cooldown or a closed
    // speech gate fails here as well.
    return playerJustHitSomeone();
}

bool playerTooBusyToTaunt(Ped player) {
    return isPedClimbing(player) || isPedSwimming(player) || isPedInMeleeCombat(player) ||
           isPedRagdoll(player);
}

void tauntLaw() {
    const bool positive = tick.standing >= 0;
    if (positive) {
        speak(fight.enemyFar ? kLawLines.posFar : kLawLines.posNear);
    } else {
        speak(fight.enemyFar ? kLawLines.negFar : kLawLines.negNear);
    }
}

void tauntEnemies(const FoeLines& lines) {
    const bool positive = tick.standing >= 0;
    if (!fight.enemyFar) {
        speak(positive ? lines.posNear : lines.negNear);
        return;
    }
    // The draw stands first, so it is spent whatever the model. For John and a draw of 73, a
    // standing of 0 gives the shout alone, while -1 gives the shout and then negFar.
    const bool shout = percentDraw() >= kShoutDrawMin && isPedModel(tick.playerPed, kModelJohn);
    if (positive) {
        speak(shout ? lines.shout : lines.posFar);
        return;
    }
    if (shout) speak(lines.shout);
    speak(lines.negFar);
}

}  // namespace

void tauntFoes() {
    if (!DRAWL_AT_LEAST("fight seconds [fightSeconds]", fight.fightSeconds, kTauntAfterFightSeconds)) return;
    if (!tauntWayOpen()) return;

    const Ped player = tick.playerPed;
    gates.tauntCooldown.setForThisTick(tick.tickNow);
    const int32_t wantedLevel = playerWantedLevel(tick.playerIndex);
    // Cleared only after tauntWayOpen has read it, so that one hit does not open the way again on
    // later passes.
    clearPlayerHasDamagedNonAnimalPed(player);

    if (DRAWL_STOPS("drew a pause (`crt_rand`)", percentDraw() <= kPauseChanceMax)) {
        // extendTauntDeadline adds to the deadline, so it has to start from the present tick
        // count.
        gates.tauntCooldown.deadline = static_cast<int32_t>(systemTickCount());
        extendTauntDeadline();
        return;
    }
    // tauntReady is asked again because playerJustHitSomeone may have opened the way without it.
    if (DRAWL_STOPS("player `climbing`, `swimming`, in `melee` or `ragdoll`", playerTooBusyToTaunt(player)) ||
        !DRAWL_NEEDS("no taunt ready [tauntReady]", fight.tauntReady)) {
        return;
    }

    DRAWL_PATH("PLAYER_TAUNT_LAW_*");
    // The law needs all three tests to pass: a draw of 49, a set groupFoeFlag or a wanted level of
    // 0 each lead to the enemies' lines instead.
    if (DRAWL_NEEDS("law draw below {} (`crt_rand`)", percentDraw() >= kLawTauntDrawMin, kLawTauntDrawMin) &&
        !DRAWL_STOPS("last ped of `group` REL_BOUNTY_HUNTER fighting the player", fight.groupFoeFlag) &&
        DRAWL_NEEDS("`wanted_level` {} not above 0", wantedLevel > 0, wantedLevel)) {
        tauntLaw();
    } else {
        tauntEnemies(tick.multipleEnemies ? kMultipleEnemiesLines : kSingleEnemyLines);
    }
}

// Counts from the deadline already stored, not from now: a pause of 12 seconds on a deadline of
// 100000 moves it to 112000.
void extendTauntDeadline() {
    const int32_t pauseMs = (runtimeRand() % kPauseSpanSeconds + kPauseMinSeconds) * 1000;
    gates.tauntCooldown.deadline = addMs(gates.tauntCooldown.deadline, pauseMs);
}
