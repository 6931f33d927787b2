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
// Besides the companions, the dead of this group never make a won fight.
constexpr Hash kNoWonFightGroup = 0xA49E591C;

constexpr const registry::Block& kBlock = registry::block("post_fight");
using registry::said;

constexpr int32_t kWonFightDwellMs = registry::rest(kBlock, "post_fight_dwell").leastMs;

struct Faction {
    const char* groupKey;  // hashed by the game
    registry::SaidLine dominantLine;
    registry::SaidLine plainLine;
    registry::SaidLine lowHealthLine;
};

// First matching row wins. The Bronte guards have no low-health line of their own.
constexpr Faction kFactions[] = {
    {"REL_GANG_ODRISCOLL", said(kBlock, "WON_FIGHT_ODRISCOLL_DOM"), said(kBlock, "WON_FIGHT_ODRISCOLL"),
     said(kBlock, "WON_FIGHT_ODRISCOLL_LOWH")},
    {"REL_GANG_LEMOYNE_RAIDERS", said(kBlock, "WON_FIGHT_EXCONFED_DOM"), said(kBlock, "WON_FIGHT_EXCONFED"),
     said(kBlock, "WON_FIGHT_EXCONFED_LOWH")},
    {"REL_GANG_SKINNER_BROTHERS", said(kBlock, "WON_FIGHT_SAVAGES_DOM"), said(kBlock, "WON_FIGHT_SAVAGES"),
     said(kBlock, "WON_FIGHT_SAVAGES_LOWH")},
    {"REL_GUARD_BRONTE", said(kBlock, "WON_FIGHT_BRONTES_DOM"), said(kBlock, "WON_FIGHT_BRONTES"),
     said(kBlock, "WON_FIGHT_BANDITOS_LOWH")},
    {"REL_PINKERTONS", said(kBlock, "WON_FIGHT_PINKERTONS_DOM"), said(kBlock, "WON_FIGHT_PINKERTONS"),
     said(kBlock, "WON_FIGHT_PINKERTONS_LOWH")},
    {"REL_RANCHER", said(kBlock, "WON_FIGHT_RANCHERS_DOM"), said(kBlock, "WON_FIGHT_RANCHERS"),
     said(kBlock, "WON_FIGHT_RANCHERS_LOWH")},
    {"REL_GANG_MURFREE_BROOD", said(kBlock, "WON_FIGHT_INBRED_DOM"), said(kBlock, "WON_FIGHT_INBRED"),
     said(kBlock, "WON_FIGHT_INBRED_LOWH")},
    {"REL_GANG_LARAMIE_GANG", said(kBlock, "WON_FIGHT_BANDITOS_DOM"), said(kBlock, "WON_FIGHT_BANDITOS"),
     said(kBlock, "WON_FIGHT_BANDITOS_LOWH")},
};

// In a fight the flag can only fall; out of one it follows the health again.
void updateDominance(PostFightState& state) {
    const bool dominantNow = isHealthDominant(tick.playerPed);
    state.fightDominant = fight.inCombat ? state.fightDominant && dominantNow : dominantNow;
}

bool killedByCarriedWeapon(Ped ped) {
    const Hash weapon = pedCauseOfDeath(ped);
    // An empty cell holds 0, and 0 is also the cause the game gives when it does not know.
    if (weapon == 0) return false;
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
    updateDominance(state);
    const Vec3 playerPos = entityCoords(tick.playerPed);
    for (int32_t i = 0; i < tick.pedCount; ++i) examine(state, tick.peds[i], playerPos);
}
