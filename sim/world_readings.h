// What a world reads at one moment, as short texts by name: the lanes of a run's picture.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "emulator/world.h"

namespace sim {

// An empty text reads as "no" or "none", and draws nothing.
using ReadingTexts = std::vector<std::pair<std::string, std::string>>;

// Whether the player is in combat, as the game would answer.
bool playerInCombat(const World& world);

// Every reading, always the same names in the same order.
ReadingTexts readingsOf(const World& world);

}  // namespace sim
