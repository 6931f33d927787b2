// The game's own answers that the plug-in's tests compare with. An input names one in a
// byte (answer_codec.h): a fuzz run would otherwise almost never give a dead ped the group
// of a faction, or the game's hash of that faction's name, and never reach the lines behind.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

// The hashes the plug-in compares answers with, as it spells them: its relationship groups
// (the factions a won fight names hashed as the game hashes them), its players' models and
// the empty hand. Controls and tasks are not among them: the plug-in asks about those and
// is answered yes or no.
std::span<const uint32_t> comparedHashes();

// What the game answers when asked about `text` (a question with no text: empty): the text's
// hash if there is one, else the compared hash `pick` names.
uint32_t knownAnswer(std::string_view text, uint8_t pick);

}  // namespace fuzz
