// Random but physically plausible worlds for long runs: rides through weather, gunfights
// with companions and bystanders, wagon chases, shop visits and bodies to loot, one after
// another. The same seed always gives the same scenario.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace soak {

// A scenario of `hours` hours of game time, at 60 frames a second or with frames of
// `frameMs` when that is not 0, as drawl-sim would read it.
nlohmann::json soakScenario(uint64_t seed, double hours, uint32_t frameMs);

}  // namespace soak
