// The worlds the benchmark runs the plug-in in, as scenarios for the stand-in.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct BenchWorld {
    std::string name;
    int listed;      // peds the game lists, the player's own included
    int companions;  // of the player's gang, close by
    int foes;        // in combat with the player
    bool townRide;   // riding through town, nobody fighting
};

// The three reference worlds, then battles of 64 to 1024 listed peds with 0, 1 and 4
// companions.
std::vector<BenchWorld> benchWorlds();

// The town ride and the pool battle again, named *_moving, for a run with the game moving
// (bench/moving_world.h).
std::vector<BenchWorld> movingWorlds();

// The world as a scenario for the stand-in, for the benchmark's warm-up.
std::string worldScenario(const BenchWorld& world);
// The world for `durationMs` at 60 frames a second.
std::string movingWorldScenario(const BenchWorld& world, uint32_t durationMs);

}  // namespace bench
