// Post-fight lines: the faction table, the health columns, the examination's tests and the
// dwell shared by the bodies of a tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "lines/post_fight.h"
#include "tests/combat_line_block.h"

namespace {

constexpr int32_t kDwellMs = 5000;

std::string world(const std::string& player, const std::string& peds) {
    return R"({"name": "post fight", "duration_ms": 1000, "frame_ms": [10],
        "clock": {"game_timer_start": 100000}, "player": )" +
           player + R"(, "peds": [)" + peds + "]}";
}

// `listed` says where the game lists the player's own ped: true (first), "last" or false.
std::string armedPlayer(int32_t health = 200, int32_t maxHealth = 200, const std::string& listed = "true") {
    return R"({"weapons": {"0": "weapon_revolver_cattleman"}, "health": )" + std::to_string(health) +
           R"(, "max_health": )" + std::to_string(maxHealth) + R"(, "listed": )" + listed + "}";
}

// By default a body 5 m off, killed with the player's revolver.
struct Body {
    int x = 5;
    bool dead = true;
    const char* cause = "weapon_revolver_cattleman";
    const char* extra = "";  // further fields
};

std::string body(const std::string& id, const std::string& group, const Body& b = {}) {
    return R"({"id": ")" + id + R"(", "group": ")" + group + R"(", "pos": [)" + std::to_string(b.x) +
           R"(, 0, 0], "dead": )" + (b.dead ? "true" : "false") + R"(, "cause_of_death": ")" + b.cause +
           "\"" + b.extra + "}";
}

// The dwell stamped 5000 ms ago: the next passing body speaks.
struct PostFight : combattest::LineBlock<PostFightState, postFightLines> {
    using LineBlock::LineBlock;
    void dwellRunOut() { state.wonFightLatch = DwellLatch{false, now() - kDwellMs}; }
    combattest::Lines tick(int32_t seconds = 10, bool fighting = false) { return LineBlock::tick(seconds, fighting); }
};

// The body heads the list, the player's own ped listed after it.
std::string lineFor(const std::string& group, int32_t health, int32_t maxHealth = 200) {
    PostFight pf(world(armedPlayer(health, maxHealth, R"("last")"), body("foe", group)));
    pf.dwellRunOut();
    const std::vector<std::string> lines = pf.tick();
    return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " lines)";
}

TEST(PostFight, EachFactionHasItsDominantPlainAndLowHealthLine) {
    struct Row {
        const char* group;
        const char* dominant;
        const char* plain;
        const char* lowHealth;
    };
    const Row rows[] = {
        {"REL_GANG_ODRISCOLL", "WON_FIGHT_ODRISCOLL_DOM", "WON_FIGHT_ODRISCOLL", "WON_FIGHT_ODRISCOLL_LOWH"},
        {"REL_GANG_LEMOYNE_RAIDERS", "WON_FIGHT_EXCONFED_DOM", "WON_FIGHT_EXCONFED", "WON_FIGHT_EXCONFED_LOWH"},
        {"REL_GANG_SKINNER_BROTHERS", "WON_FIGHT_SAVAGES_DOM", "WON_FIGHT_SAVAGES", "WON_FIGHT_SAVAGES_LOWH"},
        {"REL_GUARD_BRONTE", "WON_FIGHT_BRONTES_DOM", "WON_FIGHT_BRONTES", "WON_FIGHT_BANDITOS_LOWH"},
        {"REL_PINKERTONS", "WON_FIGHT_PINKERTONS_DOM", "WON_FIGHT_PINKERTONS", "WON_FIGHT_PINKERTONS_LOWH"},
        {"REL_RANCHER", "WON_FIGHT_RANCHERS_DOM", "WON_FIGHT_RANCHERS", "WON_FIGHT_RANCHERS_LOWH"},
        {"REL_GANG_MURFREE_BROOD", "WON_FIGHT_INBRED_DOM", "WON_FIGHT_INBRED", "WON_FIGHT_INBRED_LOWH"},
        {"REL_GANG_LARAMIE_GANG", "WON_FIGHT_BANDITOS_DOM", "WON_FIGHT_BANDITOS", "WON_FIGHT_BANDITOS_LOWH"},
        // Not in the table: the general line whatever the health.
        {"REL_CIVMALE", "WON_FIGHT", "WON_FIGHT", "WON_FIGHT"},
        {"0x00000000", "WON_FIGHT", "WON_FIGHT", "WON_FIGHT"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(lineFor(row.group, 200), row.dominant) << row.group << " unhurt";
        EXPECT_EQ(lineFor(row.group, 150), row.plain) << row.group << " at 150 of 200";
        EXPECT_EQ(lineFor(row.group, 99), row.lowHealth) << row.group << " at 99 of 200";
    }
}

// 90 percent of the maximum, the product taken before the division: 179 of 199 is
// dominant (179.1 would be the exact figure), where dividing first would ask for only 90.
TEST(PostFight, DominantFromNinetyPercentOfTheMaximum) {
    struct Case {
        int32_t maxHealth;
        int32_t health;
        bool dominant;
    };
    const Case cases[] = {
        {200, 180, true}, {200, 179, false}, {199, 179, true}, {199, 178, false},
        {99, 89, true},   {99, 88, false},   {250, 225, true}, {250, 224, false},
    };
    for (const Case& c : cases) {
        const std::string line = lineFor("REL_GANG_ODRISCOLL", c.health, c.maxHealth);
        EXPECT_EQ(line, c.dominant ? "WON_FIGHT_ODRISCOLL_DOM" : "WON_FIGHT_ODRISCOLL")
            << c.health << " of " << c.maxHealth;
    }
}

TEST(PostFight, LowHealthBelowHalfTheMaximum) {
    EXPECT_EQ(lineFor("REL_RANCHER", 75, 151), "WON_FIGHT_RANCHERS") << "75 is half of 151";
    EXPECT_EQ(lineFor("REL_RANCHER", 74, 151), "WON_FIGHT_RANCHERS_LOWH");
}

// A dip under 90 percent on any examining tick in the fight costs the dominant line, even
// when the player heals before the body is reached; out of combat the flag follows again.
TEST(PostFight, DominanceOnlyFallsDuringAFight) {
    PostFight pf(world(armedPlayer(170), R"({"id": "bystander", "pos": [50, 0, 0]})"));
    pf.state.fightDominant = true;
    EXPECT_TRUE(pf.tick(5, true).empty());
    EXPECT_FALSE(pf.state.fightDominant) << "170 of 200 in the fight";

    pf.world().player.health = 200;
    pf.tick(5, true);
    EXPECT_FALSE(pf.state.fightDominant) << "healed in the fight, the flag stays down";

    pf.tick(0, false);
    EXPECT_TRUE(pf.state.fightDominant) << "out of combat with full health";
    pf.world().player.health = 170;
    pf.tick(0, false);
    EXPECT_FALSE(pf.state.fightDominant) << "out of combat it follows the health both ways";
}

TEST(PostFight, HealedInTheFightGivesThePlainLine) {
    PostFight pf(world(armedPlayer(170), body("foe", "REL_GANG_ODRISCOLL")));
    pf.state.fightDominant = true;
    pf.tick(5, true);  // hurt while the trigger is still closed
    pf.world().player.health = 200;
    pf.dwellRunOut();
    EXPECT_EQ(pf.tick(10, true), std::vector<std::string>{"WON_FIGHT_ODRISCOLL"});
}

// Only a body that passes every test closes the trigger and starts the dwell. The body comes
// last in the list, since every examination while the fight is ten seconds old opens the
// trigger again.
TEST(PostFight, WhichBodiesCloseTheTriggerAndStartTheDwell) {
    const std::string hostileAt20 =
        R"({"id": "holdout", "pos": [20, 0, 0], "combat_with": ["player"]})";
    const std::string hostileAt31 =
        R"({"id": "holdout", "pos": [31, 0, 0], "combat_with": ["player"]})";
    struct Case {
        std::string peds;
        bool passes;
        const char* why;
    };
    const Case cases[] = {
        {body("foe", "REL_GANG_ODRISCOLL"), true, "killed with the revolver, nobody hostile"},
        {body("foe", "REL_GANG_ODRISCOLL", {.x = 45}), true, "far off: it still steps the dwell"},
        {body("foe", "REL_GANG_ODRISCOLL", {.dead = false}), false, "alive"},
        {body("foe", "REL_GANG_ODRISCOLL", {.extra = R"(, "human": false)"}), false, "not human"},
        {body("foe", "REL_GANG_ODRISCOLL", {.extra = R"(, "is_player": true)"}), false, "a player"},
        {body("foe", "0xA49E591C"), false, "group 0xA49E591C"},
        {body("foe", "REL_GANG_DUTCHS"), false, "a companion"},
        {body("foe", "REL_GANG_ODRISCOLL", {.cause = "weapon_rifle_springfield"}), false,
         "killed with a weapon the player does not carry"},
        {body("foe", "REL_GANG_ODRISCOLL", {.cause = "0x0"}), false,
         "cause unknown (0), which the empty weapon cells also hold"},
        {hostileAt20 + ", " + body("foe", "REL_GANG_ODRISCOLL"), false, "a hostile 20 m off"},
        {hostileAt31 + ", " + body("foe", "REL_GANG_ODRISCOLL"), true, "the hostile 31 m off"},
    };
    for (const Case& c : cases) {
        PostFight pf(world(armedPlayer(), c.peds));
        EXPECT_TRUE(pf.tick().empty()) << c.why << ": the dwell has just started at most";
        EXPECT_EQ(pf.state.wonFightClosed, c.passes) << c.why;
        EXPECT_EQ(pf.state.wonFightLatch.armed, !c.passes) << c.why;
        if (c.passes) {
            EXPECT_EQ(pf.state.wonFightLatch.stamp, pf.now()) << c.why;
        }
    }
}

// With the fight still ten seconds old every body is examined, and the second takes a fresh
// stamp after the first speaks; once the count has dropped, the first closes the trigger
// and the second is never looked at.
TEST(PostFight, TheSecondBodyOfATick) {
    for (const int32_t seconds : {10, 9}) {
        PostFight pf(world(armedPlayer(), body("first", "REL_RANCHER") + ", " + body("second", "REL_RANCHER")));
        pf.state.wonFightClosed = false;
        pf.dwellRunOut();
        EXPECT_EQ(pf.tick(seconds), std::vector<std::string>{"WON_FIGHT_RANCHERS_DOM"}) << seconds;
        EXPECT_TRUE(pf.state.wonFightClosed);
        EXPECT_EQ(pf.state.wonFightLatch.armed, seconds < 10) << seconds << " fight seconds";
    }
}

TEST(PostFight, ClosedUntilAFightReachesTenSeconds) {
    PostFight pf(world(armedPlayer(), body("foe", "REL_RANCHER")));
    pf.dwellRunOut();
    EXPECT_TRUE(pf.tick(9).empty());
    EXPECT_TRUE(pf.state.wonFightClosed);
    EXPECT_FALSE(pf.state.wonFightLatch.armed) << "the latch as it was";
    EXPECT_EQ(pf.tick(10), std::vector<std::string>{"WON_FIGHT_RANCHERS_DOM"});
}

// Speech playing, a closed speech gate or an empty list: not even the dominance flag moves.
TEST(PostFight, AClosedGateOrNoPedsChangesNothing) {
    struct Case {
        const char* why;
        std::string player;
        std::string peds;
        bool speechGate;
    };
    const std::string foe = body("foe", "REL_RANCHER");
    const Case cases[] = {
        {"speech playing", R"({"ambient_speech": true, "health": 100})", foe, true},
        {"speech gate closed", R"({"health": 100})", foe, false},
        {"no peds listed", R"({"listed": false, "health": 100})", "", true},
    };
    for (const Case& c : cases) {
        PostFight pf(world(c.player, c.peds));
        pf.state.fightDominant = true;
        pf.state.wonFightClosed = false;
        pf.dwellRunOut();
        pf.fight.snapshot();
        tick.speechGate = c.speechGate;
        ::fight.fightSeconds = 10;
        postFightLines(pf.state);
        EXPECT_TRUE(pf.fight.direct.host.speech().empty()) << c.why;
        EXPECT_TRUE(pf.state.fightDominant) << c.why;
        EXPECT_FALSE(pf.state.wonFightClosed) << c.why;
        EXPECT_FALSE(pf.state.wonFightLatch.armed) << c.why;
    }
}

}  // namespace
