#include "scenario/known_names.h"

#include <array>
#include <iterator>

#include "core/shared_state.h"
#include "emulator/joaat.h"
#include "fight/fight_tracker.h"
#include "lines/post_fight.h"
#include "scenario/nearest_name.h"

namespace sim {

namespace {

// The companions' group and the group whose last fighter the taunts look for, which the
// plug-in knows by hash alone, then the factions a won fight names.
constexpr std::string_view kCompanionGroupName = "REL_GANG_DUTCHS";
constexpr std::string_view kGroupFoeGroupName = "REL_BOUNTY_HUNTER";
static_assert(joaat(kCompanionGroupName) == kCompanionGroup && joaat(kGroupFoeGroupName) == kGroupFoeGroup,
              "a group's name here no longer hashes to the plug-in's group");

constexpr auto kGroups = [] {
    std::array<std::string_view, 2 + std::size(kFactions)> names{kCompanionGroupName, kGroupFoeGroupName};
    for (size_t i = 0; i < std::size(kFactions); ++i) names[2 + i] = kFactions[i].groupKey;
    return names;
}();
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
