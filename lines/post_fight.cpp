/*
 * Speaks a closing line over a dead foe killed with a weapon the player carries, once no hostile
 * is near. Each tick first updates whether the player has stayed dominant, then examines the
 * listed peds; the faction of the body and the player's health choose the wording. The closed flag
 * and the dwell latch are shared by all bodies, so one body can move the trigger on for another.
 */
#include "lines/post_fight.h"

#include "core/explain.h"
#include "core/health.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "lines/enemy_fire.h"

namespace {

constexpr int32_t kOpenAfterFightSeconds = 10;
constexpr float kHostileClearM = 30.0f;
constexpr float kBodyReachM = 30.0f;

constexpr const registry::Block& kBlock = registry::block("post_fight");
using registry::said;

constexpr int32_t kWonFightDwellMs = registry::rest(kBlock, "post_fight_dwell").leastMs;

// In a fight the flag can only fall; out of one it follows the health again.
void updateDominance(PostFightState& state) {
    const bool dominantNow = isHealthDominant(tick.playerPed);
    // If health stops being dominant in combat, healing during that fight does not bring the flag
    // back. Out of combat the old value is dropped and this tick's health decides alone.
    state.fightDominant = fight.inCombat ? state.fightDominant && dominantNow : dominantNow;
}

bool killedByCarriedWeapon(Ped ped) {
    const Hash weapon = pedCauseOfDeath(ped);
    // An empty cell holds 0, and 0 is also the cause the game gives when it does not know.
    if (weapon == 0) return false;
    // The cells are signed, so a hash with its top bit set is held as a negative number; the cast
    // puts both sides in the same type.
    for (const int32_t carried : tick.weaponSlots) {
        if (static_cast<Hash>(carried) == weapon) return true;
    }
    return false;
}

bool isFallenFoe(Ped ped) {
    if (!DRAWL_NEEDS("not `dead`", isPedDeadOrDying(ped)) || !DRAWL_NEEDS("not `human`", isPedHuman(ped))) return false;
    const Hash group = pedRelationshipGroup(ped);
    return DRAWL_NEEDS("of `group` {x}, which makes no won fight", group != kNoWonFightGroup && group != kCompanionGroup,
                       group);
}

// Dominance is asked before health. For a dead REL_RANCHER ped with the flag clear, a player under
// half health gets WON_FIGHT_RANCHERS_LOWH, otherwise WON_FIGHT_RANCHERS. A group with no row
// falls through to the general line.
registry::SaidLine wonFightLine(const PostFightState& state, Ped ped) {
    const Hash group = pedRelationshipGroup(ped);
    for (const Faction& faction : kFactions) {
        if (group != textHash(faction.groupKey)) continue;
        if (state.fightDominant) return faction.dominantLine;
        return hasHalfHealth(tick.playerPed) ? faction.plainLine : faction.lowHealthLine;
    }
    return said(kBlock, "WON_FIGHT");
}

// Every ped passing the weapon and hostile tests closes the trigger and steps the dwell,
// also one too far off to be spoken of.
void examine(PostFightState& state, Ped ped, const Vec3& playerPos) {
    DRAWL_PED(ped);
    // Runs for each ped, so at 12 fight seconds a trigger closed by one body is open again for the
    // next. At 4 seconds it stays closed until a fight reaches 10.
    if (fight.fightSeconds >= kOpenAfterFightSeconds) state.wonFightClosed = false;
    if (DRAWL_STOPS("`is_player`", isPedAPlayer(ped)) ||
        DRAWL_STOPS("closed until fight seconds reach {} (now {}) [fightSeconds]", state.wonFightClosed, kOpenAfterFightSeconds,
                    fight.fightSeconds)) {
        return;
    }
    if (!isFallenFoe(ped) || !DRAWL_NEEDS("killed by no weapon the player carries (`cause_of_death`, the player's `weapons`)", killedByCarriedWeapon(ped))) return;
    const bool hostileNear = isAnyHostilePedNearPoint(tick.playerPed, playerPos, kHostileClearM);
    if (DRAWL_STOPS("a hostile within {} m (`combat_with` the player, `pos`)", hostileNear, kHostileClearM)) return;
    state.wonFightClosed = true;
    if (!DRAWL_DWELL(state.wonFightLatch, kWonFightDwellMs)) return;
    if (!DRAWL_NEEDS("body beyond {} m (`pos`)", isWithinReach(playerPos, ped, kBodyReachM), kBodyReachM)) return;
    speak(wonFightLine(state, ped));
}

}  // namespace

void postFightLines(PostFightState& state) {
    if (DRAWL_STOPS("player speaking (`ambient_speech`, or `speech_ms` after a line)", isAmbientSpeechPlaying(tick.playerPed)) ||
        !DRAWL_NEEDS("speech gate closed (`mission_flag` with `utopia1_loaded`)", tick.speechGate)) {
        return;
    }
    if (DRAWL_STOPS("no peds listed", tick.pedCount <= 0)) return;
    // Must come before the scan, as wonFightLine reads the flag. Ticks that returned above leave
    // it unchanged.
    updateDominance(state);
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t i = 0; i < tick.pedCount; ++i) examine(state, tick.peds[i], playerPos);
}
