// What the stand-in runs: a world, how its clocks and frames go, and what changes in it over
// game time. The scenario format builds one; the stand-in knows nothing of files.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "emulator/world.h"

namespace sim {

struct TimedChange {
    uint32_t atMs = 0;                  // applied at the first frame whose game time reaches it
    std::function<void(World&)> apply;
    bool setsGameRandom = false;        // a new random setting starts its own seeded sequence
};

struct Stage {
    uint32_t durationMs = 0;
    uint32_t gameTimerStart = 0;
    uint32_t tickCountStart = 0;
    std::vector<uint32_t> frameMs{17, 17, 16};
    uint32_t speechMs = 2500;
    bool speechAtRequest = false;  // the player is speaking from the request on, not the next frame
    World world;
    std::vector<TimedChange> changes;  // in time order
};

}  // namespace sim
