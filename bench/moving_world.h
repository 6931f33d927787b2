// The game moving, frame by frame, for the recorder's figures: every ped walks a small circle
// of its own, the player rides on in a straight line, and fights start and end (the foes take
// the player on for 20 s of every 30; in town, a few townsfolk for 10 s of every 60).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/world.h"

namespace bench {

class WorldMotion {
public:
    // The world as it stands before the first frame; its peds in combat with the player are
    // the fighters, or in town one in every so many townsfolk.
    WorldMotion(const sim::World& start, bool inTown);
    // The world `offsetMs` into the run.
    void apply(sim::World& world, uint64_t offsetMs) const;

private:
    struct Walker {
        std::string id;
        sim::Point centre;
        float phase;
        bool fighter;
    };
    bool fighting(uint64_t offsetMs) const;

    std::vector<Walker> walkers_;
    sim::Point playerStart_;
    bool inTown_;
};

}  // namespace bench
