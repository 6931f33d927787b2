#pragma once

#include <string_view>

#include "core/timing.h"
#include "core/trigger_registry.h"
#include "host/natives.h"

struct PostFightState {
    bool wonFightClosed = true;
    bool fightDominant = false;
    DwellLatch wonFightLatch;
};

// A fight won against a known faction.
void postFightLines(PostFightState& state);

// Besides the companions, the dead of this group never make a won fight.
constexpr Hash kNoWonFightGroup = 0xA49E591C;

struct Faction {
    const char* groupKey;  // hashed by the game
    registry::SaidLine dominantLine;
    registry::SaidLine plainLine;
    registry::SaidLine lowHealthLine;
};

consteval Faction factionRow(const char* groupKey, std::string_view dominant, std::string_view plain,
                             std::string_view lowHealth) {
    constexpr const registry::Block& kBlock = registry::block("post_fight");
    return {groupKey, registry::said(kBlock, dominant), registry::said(kBlock, plain), registry::said(kBlock, lowHealth)};
}

// The factions a won fight names; the first row of the dead ped's group wins. The Bronte
// guards have no low-health line of their own.
inline constexpr Faction kFactions[] = {
    factionRow("REL_GANG_ODRISCOLL", "WON_FIGHT_ODRISCOLL_DOM", "WON_FIGHT_ODRISCOLL", "WON_FIGHT_ODRISCOLL_LOWH"),
    factionRow("REL_GANG_LEMOYNE_RAIDERS", "WON_FIGHT_EXCONFED_DOM", "WON_FIGHT_EXCONFED", "WON_FIGHT_EXCONFED_LOWH"),
    factionRow("REL_GANG_SKINNER_BROTHERS", "WON_FIGHT_SAVAGES_DOM", "WON_FIGHT_SAVAGES", "WON_FIGHT_SAVAGES_LOWH"),
    factionRow("REL_GUARD_BRONTE", "WON_FIGHT_BRONTES_DOM", "WON_FIGHT_BRONTES", "WON_FIGHT_BANDITOS_LOWH"),
    factionRow("REL_PINKERTONS", "WON_FIGHT_PINKERTONS_DOM", "WON_FIGHT_PINKERTONS", "WON_FIGHT_PINKERTONS_LOWH"),
    factionRow("REL_RANCHER", "WON_FIGHT_RANCHERS_DOM", "WON_FIGHT_RANCHERS", "WON_FIGHT_RANCHERS_LOWH"),
    factionRow("REL_GANG_MURFREE_BROOD", "WON_FIGHT_INBRED_DOM", "WON_FIGHT_INBRED", "WON_FIGHT_INBRED_LOWH"),
    factionRow("REL_GANG_LARAMIE_GANG", "WON_FIGHT_BANDITOS_DOM", "WON_FIGHT_BANDITOS", "WON_FIGHT_BANDITOS_LOWH"),
};
