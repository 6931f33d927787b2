// A stand-in world driven straight from a test, one tick of the fight blocks at a time, with
// the plug-in's shared state back at its load values.
#pragma once

#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "fight/fight_tracker.h"
#include "tests/sim_support.h"

namespace fighttest {


struct FightWorld {
    explicit FightWorld(const std::string& json) : direct(json) { resetSharedState(); }
    // Leaves nothing behind for the tests that come after.
    ~FightWorld() { resetSharedState(); }
    FightWorld(const FightWorld&) = delete;
    FightWorld& operator=(const FightWorld&) = delete;

    sim::World& world() { return direct.host.world(); }
    sim::SimPed& ped(const std::string& id) {
        if (id == "player") return world().player;
        return *world().pedByHandle(world().handleOf(id));
    }
    // The snapshot and the census, as every trigger sees them.
    void snapshot() {
        simtest::newTick();
        runHostileCensus();
    }
    // Snapshot, census and fight tracker, then the frame passes.
    void trackerTick() {
        snapshot();
        trackFight();
        direct.nextFrame();
    }
    void trackerTicksFor(uint32_t ms) {
        const uint64_t until = direct.host.offsetMs() + ms;
        while (direct.host.offsetMs() < until) trackerTick();
    }
    const std::string& error() const { return direct.host.error(); }

    simtest::DirectHost direct;
};

}  // namespace fighttest
