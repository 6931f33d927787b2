// One combat-line block driven tick by tick against a stand-in world, with the fight state
// the tracker would have left set by the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "tests/fight_world.h"

namespace combattest {

using Lines = std::vector<std::string>;

template <typename State, void (*Block)(State&)>
struct LineBlock {
    explicit LineBlock(const std::string& json) : fight(json) {}

    int32_t now() { return static_cast<int32_t>(fight.direct.host.gameTimer()); }
    sim::World& world() { return fight.world(); }

    // Snapshot and census, then the block; the lines it said.
    Lines tick(int32_t seconds, bool fighting = false) {
        const size_t before = fight.direct.host.speech().size();
        fight.snapshot();
        ::fight.fightSeconds = seconds;
        ::fight.inCombat = fighting;
        Block(state);
        EXPECT_TRUE(fight.error().empty()) << fight.error();
        Lines said;
        for (size_t i = before; i < fight.direct.host.speech().size(); ++i) {
            said.push_back(fight.direct.host.speech()[i].line);
        }
        return said;
    }

    fighttest::FightWorld fight;
    State state;
};

}  // namespace combattest
