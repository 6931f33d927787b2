// The unseen-fire line's roll: one per qualifying ped, and only for that ped's own impact.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "lines/unseen_fire.h"
#include "tests/sim_support.h"

namespace {

constexpr uint64_t kGameRandom = hashOf("GET_RANDOM_INT_IN_RANGE");

// Two fallen shooters out of sight, both 40 m off, listed in this order. The first roll
// answers 50 (enough for the line), every later one 49 (not enough), so the line comes only
// if the first roll of the pass belongs to a ped whose impact lies within reach.
std::string twoShooters(const char* firstImpact, const char* secondImpact) {
    return std::string(R"({"name": "rolls", "duration_ms": 1000,
        "game_random": {"mode": "fixed", "value": 49, "queue": [50]},
        "player": {"pos": [0, 0, 0], "listed": false, "in_cover": true},
        "peds": [
          {"id": "first", "dead": true, "pos": [40, 0, 0], "combat_with": ["player"], "impact": )") +
           firstImpact + R"(},
          {"id": "second", "dead": true, "pos": [0, 40, 0], "combat_with": ["player"], "impact": )" +
           secondImpact + "}]}";
}

TEST(UnseenFire, EachPedRollsOnlyForItsOwnImpactWithinReach) {
    struct Case {
        const char* firstImpact;
        const char* secondImpact;
        int rolls;
        const char* why;
    };
    const Case cases[] = {
        {"[0, 8, 0]", "[1, 0, 0]", 1, "the first shot landed 8 m off: only the second rolls"},
        {"[0, 5.0, 0]", "[1, 0, 0]", 1, "exactly 5.0 m is out of reach: no roll"},
        {"null", "[1, 0, 0]", 1, "no impact reported for the first: no roll, and no borrowed point"},
        {"[1, 0, 0]", "[0, 1, 0]", 2, "both within reach: one roll each, the stamp stops the second line"},
    };
    for (const Case& c : cases) {
        simtest::DirectHost direct(twoShooters(c.firstImpact, c.secondImpact));
        simtest::newTick();
        UnseenFireState state;
        state.unseenStamp = static_cast<int32_t>(direct.host.gameTimer()) - 10000;
        direct.host.setTracing(true);
        ::fight.inCombat = true;
        unseenFireLine(state);
        ::fight.inCombat = false;
        ASSERT_TRUE(direct.host.error().empty()) << direct.host.error();

        int rolls = 0;
        for (const auto& call : direct.host.trace()) rolls += call.hash == kGameRandom ? 1 : 0;
        EXPECT_EQ(rolls, c.rolls) << c.why;
        ASSERT_EQ(direct.host.speech().size(), 1u) << c.why << ": the roll of 50 went to the wrong ped";
        EXPECT_EQ(direct.host.speech()[0].line, "player_under_fire_unseen");
    }
}

}  // namespace
