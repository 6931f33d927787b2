// The blizzard spur line's gate: when it is set, and with which deadline.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "lines/blizzard_spur.h"
#include "tests/fight_world.h"

namespace {

using fighttest::FightWorld;

// Both text arguments are pasted into the JSON unchecked. playerExtra lands right after the speed
// number, so it must begin with a comma, while peds goes between array brackets, where the empty
// default gives an empty list.
std::string spurring(const std::string& playerExtra, const std::string& peds = "", const std::string& speed = "2.0") {
    return R"({"name": "spur", "duration_ms": 1000, "clock": {"tick_count_start": 4294960000},
        "crt_rand": {"queue": [32767]},
        "player": {"speed": )" + speed + playerExtra + R"(},
        "peds": [)" + peds + R"(],
        "world": {"wind": 14.0, "pressed": {"2": ["INPUT_HORSE_SPRINT"]}}})";
}

TEST(BlizzardSpur, GateIsSetForTheTickWhenStoppedAfterTheHostileTestAndNotBefore) {
    struct Case {
        std::string json;
        bool inCombatBefore;
        bool gateSet;
        const char* why;
    };
    // No row may speak, so the gate alone tells an early stop from a late one: the first two rows
    // end before it is set, the last two after.
    const Case cases[] = {
        {spurring(R"(, "on_mount": true)", R"({"id": "foe", "pos": [0, 29.9, 0], "combat_with": ["player"]})"), false,
         false, "a hostile within 30 m stops the line before the flag"},
        {spurring(R"(, "on_mount": true)", "", "5.0"), false, false, "5.0 m/s stops it before the flag"},
        {spurring(R"(, "on_mount": false)"), false, true, "on foot: flag for this tick"},
        {spurring(R"(, "on_mount": true)"), true, true, "in combat: flag for this tick"},
    };
    for (const Case& c : cases) {
        FightWorld world(c.json);
        world.snapshot();
        ::fight.inCombat = c.inCombatBefore;
        gates.blizzardCooldown.deadline = 12345;  // a stale deadline must not survive a setting
        blizzardSpurLine();
        EXPECT_TRUE(world.direct.host.speech().empty()) << c.why;
        EXPECT_EQ(gates.blizzardCooldown.set, c.gateSet) << c.why;
        // A surviving 12345 shows the gate was not written at all, while tickNow shows the stale
        // value was replaced.
        EXPECT_EQ(gates.blizzardCooldown.deadline, c.gateSet ? tick.tickNow : 12345) << c.why;
    }
}

TEST(BlizzardSpur, LineRestsThirtyThousandSecondsPlusTheDrawAcrossTheWrap) {
    FightWorld world(spurring(R"(, "on_mount": true)"));
    world.snapshot();
    blizzardSpurLine();
    ASSERT_EQ(world.direct.host.speech().size(), 1u);
    EXPECT_EQ(world.direct.host.speech()[0].line, "spurs_horse_blizzard");
    EXPECT_TRUE(gates.blizzardCooldown.set);
    // 32767 % 60 = 7: 30007 s from a tick count 7296 ms short of 2^32.
    EXPECT_EQ(static_cast<uint32_t>(gates.blizzardCooldown.deadline), 4294960000u + 30007000u);
}

}  // namespace
