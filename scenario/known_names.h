// The game's names for the relationship groups, models and weapons the plug-in compares
// with. A scenario may name any other (the game has hundreds); one a letter or two away
// from a known name is most likely that name misspelt, and the run would quietly miss.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace sim {

enum class NameKind { group, model, weapon };

std::span<const std::string_view> knownNames(NameKind kind);
// "group", "model", "weapon".
const char* kindName(NameKind kind);

// The known name `written` misspells: one at most two edits away that hashes otherwise
// (so "rel_gang_dutchs", the same hash, is no misspelling). Empty when there is none.
std::string misspeltKnownName(std::string_view written, NameKind kind);

}  // namespace sim
