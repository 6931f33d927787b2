// Gang engagement line: the gate and its draw flag, the pair tests, the dwell and the hold
// whose bound is drawn every tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "lines/gang_engagement.h"
#include "tests/combat_line_block.h"

namespace {

constexpr int32_t kDwellMs = 2000;

// How the game lists the peds: the player's own ped first, or not at all with the companion
// heading the list and the gunman ending it, or the other way round.
enum class Listing { playerFirst, companionFirst, enemyFirst };

struct EngageWorld {
    Listing listing = Listing::playerFirst;
    std::string companion = R"({"id": "dutch", "group": "REL_GANG_DUTCHS", "pos": [5, 0, 0]})";
    std::string enemy = R"({"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"]})";
    std::string player = R"({"weapons": {"0": "weapon_revolver_cattleman"}, "sees_in_front": ["gunman"]})";
    std::string random = R"({"mode": "fixed", "value": 50})";
};

// Two brawlers fighting each other 50 m off keep the census at several enemies, whatever
// the gunman does, and never make a pair: they are not fighting the player.
std::string engageWorld(const EngageWorld& s) {
    const std::string brawlers = R"({"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true})";
    std::string player = s.player;
    std::string peds = s.companion + ", " + s.enemy + ", " + brawlers;
    if (s.listing != Listing::playerFirst) {
        player.insert(player.find('{') + 1, R"("listed": false, )");
        peds = s.listing == Listing::companionFirst ? s.companion + ", " + brawlers + ", " + s.enemy
                                                    : s.enemy + ", " + brawlers + ", " + s.companion;
    }
    return R"({"name": "engage", "duration_ms": 1000, "frame_ms": [10], "clock": {"game_timer_start": 100000},
        "game_random": )" +
           s.random + R"(, "player": )" + player + R"(, "peds": [)" + peds + "]}";
}

// The dwell stamped 2000 ms ago and a good draw in force: the next qualifying pair speaks.
struct Engage : combattest::LineBlock<GangEngagementState, gangEngagementLine> {
    explicit Engage(const EngageWorld& setup = {}) : LineBlock(engageWorld(setup)) {
        state.engageDrawArmed = false;
        state.engageDraw = 50;
        state.engageLatch = DwellLatch{false, now() - kDwellMs};
    }
    // The number of lines one tick said.
    size_t tick(int32_t seconds = 10) { return LineBlock::tick(seconds).size(); }
};

TEST(GangEngagement, TheLineSetsTheHoldAndAsksForAFreshDraw) {
    Engage e;
    ASSERT_EQ(e.tick(), 1u);
    EXPECT_EQ(e.fight.direct.host.speech()[0].line, "player_combat_engage_gang");
    EXPECT_TRUE(e.state.engageHold);
    EXPECT_EQ(e.state.engageStamp, e.now());
    EXPECT_TRUE(e.state.engageDrawArmed);
    EXPECT_EQ(e.tick(), 0u) << "held";
}

// A closed gate speaks nothing and always asks for a fresh draw.
TEST(GangEngagement, AClosedGateAsksForAFreshDraw) {
    struct Case {
        const char* why;
        void (*close)(Engage&);
    };
    const Case cases[] = {
        {"speech playing", [](Engage& e) { e.world().player.ambientSpeech = true; }},
        {"held", [](Engage& e) {
             e.state.engageHold = true;
             e.state.engageStamp = e.now();
         }},
        {"unarmed", [](Engage& e) { e.world().player.weapons[0] = 0xA2719263; }},
        {"one enemy only", [](Engage& e) {
             e.world().peds.pop_back();
             e.world().peds.pop_back();
         }},
    };
    for (const Case& c : cases) {
        Engage e;
        c.close(e);
        EXPECT_EQ(e.tick(), 0u) << c.why;
        EXPECT_TRUE(e.state.engageDrawArmed) << c.why;
        EXPECT_EQ(e.state.engageDraw, 50) << c.why << ": no draw behind a closed gate";
    }
    Engage closedSpeech;
    closedSpeech.fight.snapshot();
    tick.speechGate = false;
    ::fight.fightSeconds = 10;
    gangEngagementLine(closedSpeech.state);
    EXPECT_TRUE(closedSpeech.fight.direct.host.speech().empty());
    EXPECT_TRUE(closedSpeech.state.engageDrawArmed) << "speech gate closed";
}

TEST(GangEngagement, AnEmptyListLeavesTheDrawFlagAsItWas) {
    for (const bool armed : {false, true}) {
        EngageWorld s;
        s.player = R"({"listed": false, "weapons": {"0": "weapon_revolver_cattleman"}})";
        Engage e(s);
        e.world().peds.clear();
        e.state.engageDrawArmed = armed;
        e.fight.snapshot();
        tick.multipleEnemies = true;  // as if the census had counted two
        ::fight.fightSeconds = 10;
        gangEngagementLine(e.state);
        EXPECT_EQ(e.state.engageDrawArmed, armed);
        EXPECT_EQ(e.state.engageDraw, 50) << "no draw without peds";
    }
}

// What each pair test does to the line, the draw flag and the dwell.
TEST(GangEngagement, PairTests) {
    struct Case {
        const char* why;
        EngageWorld setup;
        int32_t draw;
        int32_t seconds;
        bool line;
        bool drawArmedAfter;
    };
    EngageWorld base;
    EngageWorld deadCompanion;
    deadCompanion.companion = R"({"id": "dutch", "group": "REL_GANG_DUTCHS", "pos": [5, 0, 0], "dead": true})";
    EngageWorld farCompanion;
    farCompanion.companion = R"({"id": "dutch", "group": "REL_GANG_DUTCHS", "pos": [30.01, 0, 0]})";
    EngageWorld companionAt30;
    companionAt30.companion = R"({"id": "dutch", "group": "REL_GANG_DUTCHS", "pos": [0, 0, 30]})";
    EngageWorld farEnemy;
    farEnemy.enemy = R"({"id": "gunman", "pos": [30.01, 0, 0], "combat_with": ["player"]})";
    EngageWorld enemyAt30;
    enemyAt30.enemy = R"({"id": "gunman", "pos": [0, 30, 0], "combat_with": ["player"]})";
    EngageWorld deadEnemy;
    deadEnemy.enemy = R"({"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"], "dead": true})";
    EngageWorld animal;
    animal.enemy = R"({"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"], "human": false})";
    EngageWorld notFightingPlayer;
    notFightingPlayer.enemy = R"({"id": "gunman", "pos": [20, 0, 0], "in_combat": true})";
    EngageWorld hurt;
    hurt.player = R"({"weapons": {"0": "weapon_revolver_cattleman"}, "sees_in_front": ["gunman"], "health": 99})";
    EngageWorld halfHealth;
    halfHealth.player = R"({"weapons": {"0": "weapon_revolver_cattleman"}, "sees_in_front": ["gunman"], "health": 100})";
    const Case cases[] = {
        {"everything holds", base, 50, 10, true, true},
        {"a dead companion still counts", deadCompanion, 50, 10, true, true},
        {"companion exactly 30 m away", companionAt30, 50, 10, true, true},
        {"enemy exactly 30 m away", enemyAt30, 50, 10, true, true},
        {"at half health exactly", halfHealth, 50, 10, true, true},
        {"a draw of 49", base, 49, 10, false, true},
        {"companion 30.01 m away: the draw flag untouched", farCompanion, 49, 10, false, false},
        {"enemy 30.01 m away with a good draw", farEnemy, 50, 10, false, false},
        {"enemy 30.01 m away with a bad draw", farEnemy, 49, 10, false, true},
        {"nine fight seconds", base, 49, 9, false, false},
        {"below half health", hurt, 49, 10, false, false},
        {"a dead enemy", deadEnemy, 49, 10, false, false},
        {"a non-human enemy", animal, 49, 10, false, false},
        {"an enemy fighting someone else", notFightingPlayer, 49, 10, false, false},
    };
    // Each case behind the player's own ped, and with the companion and the gunman at either
    // end of the list.
    for (const Listing listing : {Listing::playerFirst, Listing::companionFirst, Listing::enemyFirst}) {
        for (const Case& c : cases) {
            EngageWorld setup = c.setup;
            setup.listing = listing;
            Engage e(setup);
            e.state.engageDraw = c.draw;
            const char* const listedAs[] = {", player first", ", companion first", ", gunman first"};
            const std::string why = std::string(c.why) + listedAs[static_cast<int>(listing)];
            EXPECT_EQ(e.tick(c.seconds), c.line ? 1u : 0u) << why;
            EXPECT_EQ(e.state.engageDrawArmed, c.drawArmedAfter) << why;
            EXPECT_EQ(e.state.engageHold, c.line) << why;
        }
    }
}

// The dwell is used up before the view is tested; the next pair starts it over.
TEST(GangEngagement, ABlockedViewUsesTheDwellUp) {
    EngageWorld s;
    s.player = R"({"weapons": {"0": "weapon_revolver_cattleman"}})";
    Engage e(s);
    EXPECT_EQ(e.tick(), 0u);
    EXPECT_TRUE(e.state.engageLatch.armed) << "re-armed at the dwell's end";
    EXPECT_FALSE(e.state.engageDrawArmed);
    e.world().player.seesInFront.insert("gunman");
    EXPECT_EQ(e.tick(), 0u) << "a fresh stamp, a fresh 2000 ms";
    EXPECT_FALSE(e.state.engageLatch.armed);
    EXPECT_EQ(e.state.engageLatch.stamp, e.now());
}

// Two gunmen in view after the dwell has run: the first speaks, the second restarts the dwell.
TEST(GangEngagement, TwoPairsInOneTickGiveOneLine) {
    EngageWorld s;
    s.enemy = R"({"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"]},
                 {"id": "second", "pos": [0, 20, 0], "combat_with": ["player"]})";
    s.player = R"({"weapons": {"0": "weapon_revolver_cattleman"}, "sees_in_front": ["gunman", "second"]})";
    Engage e(s);
    EXPECT_EQ(e.tick(), 1u);
    EXPECT_FALSE(e.state.engageLatch.armed);
    EXPECT_EQ(e.state.engageLatch.stamp, e.now());
}

// The bound is drawn on every held tick: a long bound one tick and the shortest the next
// end the hold as soon as the shortest has passed.
TEST(GangEngagement, TheHoldBoundIsDrawnEveryTick) {
    EngageWorld s;
    s.random = R"({"mode": "fixed", "value": 30000, "queue": [44999, 15000]})";
    Engage e(s);
    e.state.engageHold = true;
    e.state.engageStamp = e.now() - 16000;
    e.tick();
    EXPECT_TRUE(e.state.engageHold) << "a bound of 44999 ms";
    e.tick();
    EXPECT_FALSE(e.state.engageHold) << "a bound of 15000 ms";

    for (const int32_t sinceMs : {14999, 15000}) {
        EngageWorld shortest;
        shortest.random = R"({"mode": "low"})";
        Engage held(shortest);
        held.state.engageHold = true;
        held.state.engageStamp = held.now() - sinceMs;
        held.tick();
        EXPECT_EQ(held.state.engageHold, sinceMs < 15000) << sinceMs << " ms after the line";
    }
}

}  // namespace
