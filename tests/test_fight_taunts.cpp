// The combat taunts: ways in, the pause draw, the law and enemy tables and the records used.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "fight/combat_taunts.h"
#include "host/platform.h"
#include "tests/fight_world.h"

namespace {

using fighttest::FightWorld;

// It must differ from the real draws in the tables below, or a leftover draw could pass for it.
constexpr int32_t kSentinelDraw = 4242;  // queued after a body's draws: the next one proves how many were taken

// playerExtra is pasted after the in_combat value, so it must begin with a comma. The wanted level
// of 2 makes the law lines reachable by default, so tests that want an enemy line have to queue a
// second draw below 50.
std::string fightWorld(const std::string& playerExtra = "", uint32_t tickCountStart = 5000) {
    return R"({"name": "taunts", "duration_ms": 100000, "clock": {"tick_count_start": )" +
           std::to_string(tickCountStart) + R"(},
        "player": {"in_combat": true)" + playerExtra + R"(},
        "world": {"wanted_level": 2}})";
}

// A fight ten seconds old, the taunt in view, the draws queued in order.
struct TauntMoment {
    // Takes the draws by value because it appends the sentinel to its own copy. Within this struct
    // plain fight is the FightWorld member, and ::fight is the shared fight state that the code
    // under test works on.
    explicit TauntMoment(const std::string& json, std::vector<int32_t> draws) : fight(json) {
        fight.snapshot();
        ::fight.fightSeconds = 10;
        ::fight.tauntReady = true;
        draws.push_back(kSentinelDraw);
        fight.world().crtQueue = draws;
    }
    // What the body said, as "line@record".
    std::vector<std::string> said() const {
        // The record is kept beside the line because the same tick can speak on two records, and
        // the tables check which one carried each line. Order is the order of speaking.
        std::vector<std::string> lines;
        for (const sim::SpeechEvent& e : fight.direct.host.speech()) lines.push_back(e.line + "@" + e.record);
        return lines;
    }
    // Takes a draw from the same queue as the taunts, so call it once, after tauntFoes(); a second
    // call would already be past the number being checked.
    int32_t nextDraw() { return runtimeRand(); }
    FightWorld fight;
};

using Lines = std::vector<std::string>;

TEST(CombatTaunts, EnemyTableByStandingNumbersDistanceAndShout) {
    struct Case {
        int32_t standing;
        bool multiple;
        bool far;
        int32_t r3;  // only drawn in the far rows
        const char* model;
        Lines lines;
    };
    // A standing of 0 or more gives the POS lines, below 0 the NEG lines. Far off, player_three
    // shouts from r3 50 upwards: with POS the shout replaces the far taunt, with NEG both go out,
    // the taunt on the second record. The player_zero and 0x12345678 rows draw 99 and still do not
    // shout.
    const Case cases[] = {
        {0, true, false, 99, "player_three", {"PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_NEAR@main"}},
        {0, true, true, 49, "player_three", {"PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_FAR@main"}},
        {0, true, true, 50, "player_three", {"GUNFIGHT_MULTIPLE_ENEMIES_SHOUT@main"}},
        {0, true, true, 99, "player_zero", {"PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_FAR@main"}},
        {7, false, false, 99, "player_three", {"PLAYER_TAUNT_SINGLE_ENEMY_POS_NEAR@main"}},
        {7, false, true, 49, "player_three", {"PLAYER_TAUNT_SINGLE_ENEMY_POS_FAR@main"}},
        {7, false, true, 50, "player_three", {"GUNFIGHT_SINGLE_ENEMY@main"}},
        {-1, true, false, 99, "player_three", {"PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_NEAR@main"}},
        {-1, true, true, 49, "player_three", {"PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_FAR@second"}},
        {-1, true, true, 50, "player_three",
         {"GUNFIGHT_MULTIPLE_ENEMIES_SHOUT@main", "PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_FAR@second"}},
        {-9, false, false, 99, "player_three", {"PLAYER_TAUNT_SINGLE_ENEMY_NEG_NEAR@main"}},
        {-9, false, true, 49, "player_three", {"PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR@second"}},
        {-9, false, true, 50, "player_three", {"GUNFIGHT_SINGLE_ENEMY@main", "PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR@second"}},
        {-9, false, true, 99, "0x12345678", {"PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR@second"}},
    };
    for (const Case& c : cases) {
        // The draws are taken in order: 99 gets past the pause, 0 keeps the choice off the law
        // table in spite of the wanted level, and c.r3 decides on the shout.
        TauntMoment moment(fightWorld(std::string(R"(, "model": ")") + c.model + "\""), {99, 0, c.r3});
        tick.standing = c.standing;
        tick.multipleEnemies = c.multiple;
        ::fight.enemyFar = c.far;
        tauntFoes();
        const std::string what = "standing " + std::to_string(c.standing) + (c.multiple ? " several" : " one") +
                                 (c.far ? " far r3 " + std::to_string(c.r3) : " near") + " " + c.model;
        EXPECT_EQ(moment.said(), c.lines) << what;
        // The far rows draw r3 for every model; the near rows draw none.
        EXPECT_EQ(moment.nextDraw(), c.far ? kSentinelDraw : c.r3) << what;
        EXPECT_TRUE(moment.fight.error().empty()) << moment.fight.error();
    }
}

// With r3 at its lowest shouting value, 50, and a negative standing, one call speaks twice.
// Separate records matter here because the second request would otherwise overwrite the first.
TEST(CombatTaunts, ShoutAndFarTauntGoOutInOneTickOnTheirOwnRecords) {
    TauntMoment moment(fightWorld(R"(, "model": "player_three")"), {99, 0, 50});
    tick.standing = -1;
    ::fight.enemyFar = true;
    tauntFoes();
    const auto& speech = moment.fight.direct.host.speech();
    // Stops the test here if a line is missing, since the checks below index both entries.
    ASSERT_EQ(speech.size(), 2u);
    EXPECT_EQ(speech[0].tick, speech[1].tick);
    EXPECT_EQ(speech[0].voice, "john_player");
    EXPECT_EQ(speech[1].voice, "john_player");
    EXPECT_EQ(speechRequest.lineName, std::string("GUNFIGHT_SINGLE_ENEMY")) << "the main record still holds the shout";
    EXPECT_EQ(secondRequest.lineName, std::string("PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR"));
}

TEST(CombatTaunts, LawTableOnTheMainRecord) {
    struct Case {
        int32_t standing;
        bool far;
        const char* line;
    };
    // The standing splits at 0 as in the enemy table, but here the far NEG line stays on the main
    // record.
    const Case cases[] = {{0, true, "PLAYER_TAUNT_LAW_POS_FAR@main"},
                          {0, false, "PLAYER_TAUNT_LAW_POS_NEAR@main"},
                          {-1, true, "PLAYER_TAUNT_LAW_NEG_FAR@main"},
                          {-1, false, "PLAYER_TAUNT_LAW_NEG_NEAR@main"}};
    for (const Case& c : cases) {
        // 50 is the lowest second draw that picks the law, and the wanted level of 2 allows it.
        TauntMoment moment(fightWorld(), {99, 50});
        tick.standing = c.standing;
        ::fight.enemyFar = c.far;
        tauntFoes();
        EXPECT_EQ(moment.said(), Lines{c.line}) << c.standing << (c.far ? " far" : " near");
        EXPECT_EQ(moment.nextDraw(), kSentinelDraw) << "the law taunts draw no third number";
    }
}

TEST(CombatTaunts, LawOnlyForAWantedPlayerWithNoGroupFoeAndAnEvenDraw) {
    struct Case {
        int32_t r2;
        int32_t wanted;
        bool groupFoe;
        bool law;
    };
    // Each refusal breaks a single condition: a draw of 49 instead of 50, a wanted level below 1,
    // or a group foe. The draw is a threshold and not a parity test, as 99 passes too.
    const Case cases[] = {{50, 1, false, true},  {99, 5, false, true},  {49, 5, false, false},
                          {99, 0, false, false}, {99, -1, false, false}, {99, 5, true, false}};
    for (const Case& c : cases) {
        TauntMoment moment(fightWorld(), {99, c.r2});
        // Set after the snapshot, so the rows with 0 and -1 also rely on tauntFoes() seeing the
        // current reading and not the 2 from the JSON.
        moment.fight.world().readings.wantedLevel = c.wanted;
        ::fight.groupFoeFlag = c.groupFoe;
        tauntFoes();
        const Lines expected{c.law ? "PLAYER_TAUNT_LAW_POS_NEAR@main" : "PLAYER_TAUNT_SINGLE_ENEMY_POS_NEAR@main"};
        EXPECT_EQ(moment.said(), expected) << "r2 " << c.r2 << " wanted " << c.wanted << " group foe " << c.groupFoe;
    }
}

TEST(CombatTaunts, ADrawOfTwentyFiveOrLessPausesFiveToThirtyFourSecondsOfTickCount) {
    struct Case {
        int32_t r1;
        int32_t pauseDraw;
        uint32_t tickCountStart;
        uint32_t pauseMs;  // 0: no pause, a line instead
    };
    // The pause is 5 s plus the draw modulo 30: 29 gives 34 s, and 32767 % 30 = 7 gives 12 s. The
    // wrapping row starts 4096 ms short of 2^32, so its deadline comes out as 29904. 25 is the
    // last r1 that pauses, 26 the first that speaks.
    const Case cases[] = {
        {25, 0, 5000, 5000},       {0, 29, 5000, 34000}, {25, 32767, 5000, 12000},
        {10, 29, 0xFFFFF000u, 34000},  // the deadline wraps past 2^32
        {26, 0, 5000, 0},
    };
    for (const Case& c : cases) {
        // The second number has two uses: the pause length when r1 is 25 or less, otherwise the
        // law draw, where 0 picks the enemy table.
        TauntMoment moment(fightWorld("", c.tickCountStart), {c.r1, c.pauseDraw});
        tauntFoes();
        EXPECT_TRUE(gates.tauntCooldown.set);
        if (c.pauseMs) {
            EXPECT_TRUE(moment.said().empty()) << "a pause says nothing";
            EXPECT_EQ(static_cast<uint32_t>(gates.tauntCooldown.deadline), c.tickCountStart + c.pauseMs) << "r1 " << c.r1;
            EXPECT_EQ(moment.nextDraw(), kSentinelDraw);
        } else {
            EXPECT_EQ(moment.said().size(), 1u) << "r1 " << c.r1 << " goes on to speak";
            EXPECT_EQ(gates.tauntCooldown.deadline, tick.tickNow) << "a spoken taunt sets the gate for this tick only";
        }
    }
}

// A hold earlier in the tick (shop or looting) moves the clock on; the pause runs from the
// clock as the pause branch reads it.
TEST(CombatTaunts, PauseRunsFromTheClockAtThePauseNotFromTheTicksStart) {
    // A first draw of 0 chooses the pause and a second of 0 gives its shortest length, 5 s.
    TauntMoment moment(fightWorld(), {0, 0});
    moment.fight.direct.host.scriptWait(1000);
    const uint32_t atPause = moment.fight.direct.host.tickCount();
    // Makes sure the two clocks really differ; if they were equal, the last check would pass
    // whichever one the pause used.
    ASSERT_GE(atPause - static_cast<uint32_t>(tick.tickNow), 1000u);
    tauntFoes();
    EXPECT_EQ(static_cast<uint32_t>(gates.tauntCooldown.deadline), atPause + 5000u);
}

// Both ways in are kept ready on every tick of the pause, so silence can only come from the
// cooldown.
TEST(CombatTaunts, PauseBlocksBothWaysUntilItsDeadline) {
    TauntMoment moment(fightWorld(R"(, "damaged_non_animal": true)"), {0, 0});
    tauntFoes();
    ASSERT_TRUE(gates.tauntCooldown.set);
    const uint32_t pauseEnd = static_cast<uint32_t>(gates.tauntCooldown.deadline);
    // Numbers for a spoken taunt: a pass through the body during the pause would use them up and
    // speak, failing the test.
    moment.fight.world().crtQueue = {99, 0, kSentinelDraw};
    // The first pass called the ped action, which clears this mark, so it is set again to keep the
    // second way available.
    moment.fight.ped("player").damagedNonAnimal = true;
    // A plain comparison is enough because the clock starts at 5000 and the pause ends near 10000,
    // far from the wrap.
    while (moment.fight.direct.host.tickCount() < pauseEnd) {
        moment.fight.snapshot();
        ::fight.tauntReady = true;
        tauntFoes();
        moment.fight.direct.nextFrame();
    }
    EXPECT_TRUE(moment.said().empty()) << "nothing during the pause";
    // The cooldown is reopened by the snapshot, not by tauntFoes(), so one is needed after the
    // deadline has passed.
    moment.fight.snapshot();
    ::fight.tauntReady = true;
    tauntFoes();
    EXPECT_EQ(moment.said(), Lines{"PLAYER_TAUNT_SINGLE_ENEMY_POS_NEAR@main"});
}

TEST(CombatTaunts, BusyPlayerGetsNoTauntButThePassStillClosesTheGateForThisTick) {
    for (const char* state : {"climbing", "swimming", "melee", "ragdoll"}) {
        // Only the pause draw is queued before the sentinel. Finding the sentinel next shows that
        // the busy test comes after that draw and before the law draw.
        TauntMoment moment(fightWorld(std::string(R"(, "damaged_non_animal": true, ")") + state + R"(": true)"), {99});
        tauntFoes();
        EXPECT_TRUE(moment.said().empty()) << state;
        EXPECT_TRUE(gates.tauntCooldown.set) << state;
        EXPECT_EQ(gates.tauntCooldown.deadline, tick.tickNow) << state;
        EXPECT_FALSE(moment.fight.ped("player").damagedNonAnimal) << state << ": the ped action was called";
        EXPECT_EQ(moment.nextDraw(), kSentinelDraw) << state;
        moment.fight.direct.nextFrame();
        moment.fight.snapshot();
        EXPECT_FALSE(gates.tauntCooldown.set) << state << ": open again at the next tick";
    }
}

TEST(CombatTaunts, NothingBeforeTenFightSeconds) {
    // 9 and 10 sit on either side of the limit, which is inclusive.
    for (const int32_t seconds : {0, 9, 10}) {
        TauntMoment moment(fightWorld(), {99, 0});
        ::fight.fightSeconds = seconds;
        tauntFoes();
        EXPECT_EQ(gates.tauntCooldown.set, seconds >= 10) << seconds;
        EXPECT_EQ(moment.said().size(), seconds >= 10 ? 1u : 0u) << seconds;
    }
}

// With no taunt in view, having just hit someone still runs the body: it closes the gate,
// calls the ped action and may pause, but says nothing.
TEST(CombatTaunts, SecondWayOpensOnlyForAHealthyPlayerFreeToSpeak) {
    struct Case {
        const char* player;
        bool gateOpen;
        bool opens;
        const char* why;
    };
    // Half of the odd maximum is taken in whole numbers: 151 / 2 = 75, so 75 passes and 74 fails,
    // whereas an exact 75.5 would refuse both. Each later row takes away one other condition.
    const Case cases[] = {
        {R"(, "damaged_non_animal": true, "health": 75, "max_health": 151)", true, true, "75 of 151 is half"},
        {R"(, "damaged_non_animal": true, "health": 74, "max_health": 151)", true, false, "74 of 151 is less"},
        {R"(, "damaged_non_animal": false)", true, false, "has hit nobody"},
        {R"(, "damaged_non_animal": true, "scripted_speech": true)", true, false, "scripted speech playing"},
        {R"(, "damaged_non_animal": true, "speech_disabled": true)", true, false, "speech disabled"},
        {R"(, "damaged_non_animal": true)", false, false, "speech gate closed"},
    };
    for (const Case& c : cases) {
        TauntMoment moment(fightWorld(c.player), {99, 0});
        ::fight.tauntReady = false;
        tick.speechGate = c.gateOpen;
        // Remembered because one row starts with the mark already false, so "unchanged" cannot be
        // written as true.
        const bool damagedBefore = moment.fight.ped("player").damagedNonAnimal;
        tauntFoes();
        EXPECT_EQ(gates.tauntCooldown.set, c.opens) << c.why;
        // An opened pass leaves the 0 in the queue: it drew the 99 for the pause and stopped
        // before the law draw.
        EXPECT_EQ(moment.nextDraw(), c.opens ? 0 : 99) << c.why << ": the pause draw is taken only in the body";
        EXPECT_TRUE(moment.said().empty()) << c.why;
        EXPECT_EQ(moment.fight.ped("player").damagedNonAnimal, c.opens ? false : damagedBefore)
            << c.why << ": the ped action is called on every pass through the body, and only then";
    }
}

TEST(CombatTaunts, FirstWayNeedsTheSpeechGateAndAnOpenCooldown) {
    {
        TauntMoment moment(fightWorld(), {99, 0});
        tick.speechGate = false;
        tauntFoes();
        EXPECT_FALSE(gates.tauntCooldown.set);
        EXPECT_TRUE(moment.said().empty());
    }
    {
        TauntMoment moment(fightWorld(R"(, "damaged_non_animal": true)"), {99, 0});
        // Set by hand after the constructor's snapshot, with 3 s still to run. Both the taunt in
        // view and the recent hit are present, so the cooldown is what keeps the body from
        // running.
        gates.tauntCooldown = {true, addMs(tick.tickNow, 3000)};
        tauntFoes();
        EXPECT_EQ(gates.tauntCooldown.deadline, addMs(tick.tickNow, 3000)) << "a running pause is left alone";
        EXPECT_TRUE(moment.said().empty());
        // The 99 is still first in the queue, so not even the pause draw was taken.
        EXPECT_EQ(moment.nextDraw(), 99);
    }
}

}  // namespace
