#include "scenario/known_names.h"

#include "emulator/joaat.h"
#include "scenario/nearest_name.h"

namespace sim {

namespace {

// The companions' group, the group whose last fighter the taunts look for, and the factions
// a won fight names (lines/post_fight.cpp).
constexpr std::string_view kGroups[] = {
    "REL_GANG_DUTCHS",          "REL_BOUNTY_HUNTER",      "REL_GANG_ODRISCOLL", "REL_GANG_LEMOYNE_RAIDERS",
    "REL_GANG_SKINNER_BROTHERS", "REL_GUARD_BRONTE",      "REL_PINKERTONS",     "REL_RANCHER",
    "REL_GANG_MURFREE_BROOD",   "REL_GANG_LARAMIE_GANG",
};
// Arthur and John, whose voices the plug-in picks by model.
constexpr std::string_view kModels[] = {"player_zero", "player_three"};
// The empty hand, which the weapon tests tell from a drawn weapon.
constexpr std::string_view kWeapons[] = {"weapon_unarmed"};

constexpr size_t kMostEdits = 2;

}  // namespace

std::span<const std::string_view> knownNames(NameKind kind) {
    switch (kind) {
        case NameKind::group: return kGroups;
        case NameKind::model: return kModels;
        case NameKind::weapon: return kWeapons;
    }
    return {};
}

const char* kindName(NameKind kind) {
    switch (kind) {
        case NameKind::group: return "group";
        case NameKind::model: return "model";
        case NameKind::weapon: return "weapon";
    }
    return "";
}

std::string misspeltKnownName(std::string_view written, NameKind kind) {
    const std::string nearest = nearestName(written, knownNames(kind), kMostEdits);
    return nearest.empty() || joaat(nearest) == joaat(written) ? std::string() : nearest;
}

}  // namespace sim
