// The fight tracker: fight seconds, taunt readiness, the last-ped flags and the aim.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "emulator/joaat.h"
#include "fight/fight_tracker.h"
#include "tests/fight_world.h"

namespace {

using fighttest::FightWorld;

// A gunfight: the player armed and in combat, a foe 25 m off who has the player in view. The
// game does not list the player's own ped here, so the foe is the first and last listed ped.
constexpr const char* kGunfight = R"({"name": "gunfight", "duration_ms": 100000, "frame_ms": [10],
    "clock": {"tick_count_start": %TICKS%},
    "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}, "listed": false},
    "peds": [{"id": "outlaw", "pos": [25, 0, 0], "combat_with": ["player"], "combat_sees": ["player"]}]})";

std::string gunfight(uint32_t tickCountStart = 0) {
    std::string text = kGunfight;
    text.replace(text.find("%TICKS%"), 7, std::to_string(tickCountStart));
    return text;
}

TEST(FightTracker, CountsNoSecondsUntilAnotherPedShootsThenOnePerSecondOfTickCount) {
    // Started just before 2^31 so the one-second gate crosses it.
    for (const uint32_t start : {0u, 0x80000000u - 3000u, 0xFFFFFFFFu - 3000u}) {
        FightWorld fight(gunfight(start));
        fight.trackerTicksFor(5000);
        EXPECT_TRUE(::fight.inCombat);
        EXPECT_EQ(::fight.fightSeconds, 0) << "nobody has fired yet";

        fight.ped("outlaw").shooting = true;
        fight.trackerTick();  // the engage pass sees the shot; counting starts next tick
        EXPECT_EQ(::fight.fightSeconds, 0);
        std::vector<uint32_t> countedAt;  // tick count at each new second
        for (int guard = 0; ::fight.fightSeconds < 8 && guard < 2000; ++guard) {
            const int32_t before = ::fight.fightSeconds;
            const uint32_t now = fight.direct.host.tickCount();
            fight.trackerTick();
            if (::fight.fightSeconds != before) countedAt.push_back(now);
            ASSERT_LE(::fight.fightSeconds, before + 1);
        }
        ASSERT_EQ(countedAt.size(), 8u) << "eight seconds within 2000 ticks of 10 ms";
        EXPECT_EQ(countedAt[0], 0u + start + 5010u) << "the first second is counted at once";
        for (size_t i = 1; i < countedAt.size(); ++i) {
            EXPECT_EQ(countedAt[i] - countedAt[i - 1], 1000u) << "start " << start << " second " << i + 1;
        }
        EXPECT_TRUE(fight.error().empty()) << fight.error();
    }
}

TEST(FightTracker, LeavingCombatEndsTheCountInThatTickAndTheNextFightStartsAtZero) {
    FightWorld fight(gunfight());
    fight.ped("outlaw").shooting = true;
    fight.trackerTicksFor(4000);
    ASSERT_GE(::fight.fightSeconds, 4);
    EXPECT_TRUE(::fight.tauntReady);

    // The player's "has hit someone" mark is wiped only once he is out of combat.
    fight.ped("player").damagedNonAnimal = true;
    fight.trackerTick();
    EXPECT_TRUE(fight.ped("player").damagedNonAnimal) << "kept while in combat";

    fight.ped("player").inCombat = false;
    fight.ped("outlaw").combatWith.clear();
    // The first tick out of combat still counts a second on last tick's state once the gate
    // has run out; the count ends at 0 all the same.
    gates.fightSecondGate.set = false;
    const int32_t before = ::fight.fightSeconds;
    fight.trackerTick();
    EXPECT_EQ(::fight.fightSeconds, 0) << "was " << before;
    EXPECT_FALSE(::fight.inCombat);
    EXPECT_FALSE(::fight.tauntReady);
    EXPECT_FALSE(fight.ped("player").damagedNonAnimal) << "wiped by the tick out of combat";
    fight.trackerTicksFor(3000);
    EXPECT_EQ(::fight.fightSeconds, 0) << "no counting out of combat, even with a shooter listed";

    fight.ped("player").inCombat = true;
    fight.trackerTicksFor(20);
    EXPECT_EQ(::fight.fightSeconds, 1) << "a new fight counts from zero, the shooter seen at once";
}

// A wait earlier in the tick (a shop or looting hold) moves the tick count on; the second's
// deadline is taken from the clock as it stands when the second is counted.
TEST(FightTracker, FightSecondDeadlineIsReadFromTheClockNotFromTheTicksStart) {
    FightWorld fight(gunfight(0x7FFFFF00u));
    fight.ped("outlaw").shooting = true;
    fight.trackerTick();
    fight.snapshot();
    fight.direct.host.scriptWait(1000);
    const uint32_t afterHold = fight.direct.host.tickCount();
    ASSERT_GE(afterHold - static_cast<uint32_t>(tick.tickNow), 1000u);
    trackFight();
    EXPECT_EQ(::fight.fightSeconds, 1);
    EXPECT_EQ(static_cast<uint32_t>(gates.fightSecondGate.deadline), afterHold + 1000u);
}

TEST(FightTracker, ASecondEasesTheCoverCountDownToOneNeverBelow) {
    struct Case {
        int32_t before;
        int32_t after;
    };
    for (const Case c : {Case{5, 4}, Case{2, 1}, Case{1, 1}, Case{0, 0}, Case{-3, -3}}) {
        ::resetSharedState();
        ::fight.coverTicks = c.before;
        gates.fightSecondGate.deadline = 0x7FFFFF00;
        advanceFightSecond();
        EXPECT_EQ(::fight.coverTicks, c.after) << "from " << c.before;
        EXPECT_EQ(gates.fightSecondGate.deadline, static_cast<int32_t>(0x7FFFFF00u + 1000u)) << "wraps, no overflow";
    }
}

TEST(FightTracker, HostileInViewSetsTauntReadyOnlyWhenArmedAndEngaged) {
    struct Case {
        const char* weapon;
        bool shooting;
        bool ready;
    };
    for (const Case c : {Case{"weapon_revolver_cattleman", true, true}, Case{"weapon_unarmed", true, false},
                         Case{"weapon_revolver_cattleman", false, false}}) {
        FightWorld fight(gunfight());
        fight.ped("player").weapons[0] = sim::joaat(c.weapon);
        fight.ped("outlaw").shooting = c.shooting;
        fight.trackerTick();
        EXPECT_EQ(::fight.tauntReady, c.ready) << c.weapon << (c.shooting ? " shooting" : " silent");
    }
}

TEST(FightTracker, AimedAtFoeSetsTauntReadyFromTwentyMetresOn) {
    struct Case {
        float x;
        const char* weapon;
        bool ready;
    };
    for (const Case c : {Case{20.0f, "weapon_repeater_carbine", true}, Case{19.99f, "weapon_repeater_carbine", false},
                         Case{40.0f, "weapon_repeater_carbine", true}, Case{40.0f, "weapon_unarmed", false}}) {
        // The aimed-at foe does not see the player; a shooter elsewhere engages the fight.
        FightWorld fight(R"({"name": "aim", "duration_ms": 1000,
            "player": {"in_combat": true, "aim_target": "outlaw"},
            "peds": [{"id": "outlaw", "combat_with": ["player"]},
                     {"id": "shooter", "pos": [5, 0, 0], "shooting": true}]})");
        fight.ped("player").weapons[0] = sim::joaat(c.weapon);
        fight.ped("outlaw").pos = {c.x, 0.0f, 30.0f};  // height plays no part
        fight.trackerTick();
        EXPECT_TRUE(::fight.fightEngaged);
        EXPECT_EQ(aim.aimTarget, fight.world().handleOf("outlaw"));
        EXPECT_DOUBLE_EQ(aim.aimTargetDistance, static_cast<double>(c.x));
        // The aimed-at foe is judged before the engage pass sees the shooter, on the previous
        // tick's engaged mark, so readiness from the aim shows from the second tick.
        fight.trackerTick();
        EXPECT_EQ(::fight.tauntReady, c.ready) << c.x << " m, " << c.weapon;
    }
}

// Other players neither start the gunfight by shooting nor make a taunt suit the moment.
TEST(FightTracker, ListedPlayersNeitherEngageTheFightNorReadyATaunt) {
    struct Case {
        bool shooterIsPlayer;
        bool seerIsPlayer;
        bool engaged;
        bool ready;
    };
    for (const Case c : {Case{false, false, true, true}, Case{true, false, false, false}, Case{false, true, true, false}}) {
        FightWorld fight(R"({"name": "players", "duration_ms": 1000,
            "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}},
            "peds": [{"id": "shooter", "pos": [40, 0, 0], "shooting": true},
                     {"id": "seer", "pos": [8, 0, 0], "combat_with": ["player"], "combat_sees": ["player"]}]})");
        fight.ped("shooter").isPlayer = c.shooterIsPlayer;
        fight.ped("seer").isPlayer = c.seerIsPlayer;
        fight.trackerTick();
        const std::string what = std::string("shooter a player ") + (c.shooterIsPlayer ? "yes" : "no") +
                                 ", seer a player " + (c.seerIsPlayer ? "yes" : "no");
        EXPECT_EQ(::fight.fightEngaged, c.engaged) << what;
        EXPECT_EQ(::fight.tauntReady, c.ready) << what;
    }
}

TEST(FightTracker, AnyOfSixPlayerStatesCancelsTauntReadyWhenPedsAreListed) {
    const std::vector<bool sim::SimPed::*> states = {&sim::SimPed::swimming, &sim::SimPed::sprinting,
                                                     &sim::SimPed::climbing, &sim::SimPed::falling,
                                                     &sim::SimPed::inBoat,   &sim::SimPed::jumping};
    for (size_t i = 0; i < states.size(); ++i) {
        // The foe is aimed at but blind, so readiness comes only from the aim step, after the clearing.
        FightWorld fight(R"({"name": "busy", "duration_ms": 1000,
            "player": {"in_combat": true, "aim_target": "outlaw"},
            "peds": [{"id": "outlaw", "pos": [25, 0, 0], "combat_with": ["player"], "shooting": true}]})");
        fight.trackerTicksFor(30);
        ASSERT_TRUE(::fight.tauntReady);
        fight.ped("player").*states[i] = true;
        fight.ped("player").aimTarget.clear();
        fight.trackerTick();
        EXPECT_FALSE(::fight.tauntReady) << "state " << i;

        // With an empty list the six states are not asked.
        fight.ped("player").aimTarget = "outlaw";
        fight.trackerTick();
        ASSERT_TRUE(::fight.tauntReady);
        fight.ped("player").listed = false;
        fight.world().peds.clear();
        fight.ped("player").aimTarget.clear();
        fight.trackerTick();
        EXPECT_TRUE(::fight.tauntReady) << "state " << i << " with nobody listed";
    }
}

TEST(FightTracker, BystanderSpoilsTheTauntOnlyWhenLastTicksLastPedStoodThirtyMetresOff) {
    // The bystander, a human non-player not fighting the player, is the first listed ped (the
    // player's own ped unlisted), or is the last ped itself, or is missing.
    enum class Bystander { first, last, none };
    struct Case {
        float lastX;  // the last listed ped's distance (2D) in the previous tick
        Bystander bystander;
        bool ready;
    };
    const Case cases[] = {{30.0f, Bystander::first, false},
                          {29.99f, Bystander::first, true},
                          {30.0f, Bystander::none, true},
                          {80.0f, Bystander::last, false}};
    for (const Case& c : cases) {
        FightWorld fight(R"({"name": "calm", "duration_ms": 1000,
            "player": {"in_combat": true, "aim_target": "outlaw", "listed": false},
            "peds": [{"id": "bystander", "pos": [3, 0, 0], "human": false},
                     {"id": "outlaw", "pos": [25, 0, 0], "combat_with": ["player"], "shooting": true},
                     {"id": "last", "pos": [0, 0, 0], "human": false}]})");
        fight.ped("bystander").human = c.bystander == Bystander::first;
        fight.ped("last").human = c.bystander == Bystander::last;
        fight.ped("last").pos = {c.lastX, 0.0f, 50.0f};
        fight.trackerTicksFor(30);  // readiness from the aim step, lastPedDistance from the range pass
        ASSERT_DOUBLE_EQ(::fight.lastPedDistance, static_cast<double>(c.lastX));
        fight.ped("player").aimTarget.clear();
        fight.trackerTick();
        const char* const where[] = {"first", "last", "none"};
        EXPECT_EQ(::fight.tauntReady, c.ready) << c.lastX << " m, bystander " << where[static_cast<int>(c.bystander)];
    }
}

TEST(FightTracker, GroupFoeFlagHoldsForTheLastListedPedAlone) {
    const std::string foe = R"({"id": "foe", "pos": [5, 0, 0], "group": "0xCB2DC17A", "combat_with": ["player"]})";
    const std::string other = R"({"id": "other", "pos": [6, 0, 0], "combat_with": ["player"]})";
    const std::string calmFoe = R"({"id": "foe", "pos": [5, 0, 0], "group": "0xCB2DC17A"})";
    struct Case {
        std::string peds;
        bool flag;
    };
    const Case cases[] = {{foe + "," + other, false}, {other + "," + foe, true}, {other + "," + calmFoe, false}};
    for (const Case& c : cases) {
        FightWorld fight(R"({"name": "group", "duration_ms": 1000, "player": {"in_combat": true}, "peds": [)" +
                         c.peds + "]}");
        fight.trackerTick();
        EXPECT_EQ(::fight.groupFoeFlag, c.flag) << c.peds;
    }
}

TEST(FightTracker, EnemyFarFollowsTheLastLivingHumanFoeInListOrder) {
    struct Case {
        float first;
        float second;
        const char* secondExtra;
        bool far;
    };
    const Case cases[] = {
        {25.0f, 10.0f, "", false},
        {10.0f, 25.0f, "", true},
        {10.0f, 20.0f, "", true},                   // exactly 20.0 m counts as far
        {10.0f, 19.99f, "", false},
        {25.0f, 10.0f, R"(, "dead": true)", true},  // a dead foe leaves it as the first set it
        {25.0f, 10.0f, R"(, "human": false)", true},
    };
    for (const Case& c : cases) {
        // The player's own ped unlisted: the first foe is the first listed ped.
        FightWorld fight(R"({"name": "far", "duration_ms": 1000, "player": {"in_combat": true, "listed": false},
            "peds": [{"id": "a", "combat_with": ["player"]}, {"id": "b", "combat_with": ["player"])" +
                         std::string(c.secondExtra) + "}]}");
        fight.ped("a").pos = {0.0f, c.first, 0.0f};
        fight.ped("b").pos = {c.second, 0.0f, -40.0f};  // 2D: the height is ignored
        fight.trackerTick();
        EXPECT_EQ(::fight.enemyFar, c.far) << c.first << " then " << c.second << c.secondExtra;
    }
}

TEST(FightTracker, EmptyListKeepsTheLastPedResults) {
    FightWorld fight(R"({"name": "empty", "duration_ms": 1000, "player": {"in_combat": true},
        "peds": [{"id": "foe", "pos": [0, 40, 0], "group": "0xCB2DC17A", "combat_with": ["player"]}]})");
    fight.trackerTick();
    ASSERT_TRUE(::fight.groupFoeFlag);
    ASSERT_TRUE(::fight.enemyFar);
    ASSERT_DOUBLE_EQ(::fight.lastPedDistance, 40.0);
    fight.ped("player").listed = false;
    fight.world().peds.clear();
    fight.trackerTicksFor(500);
    EXPECT_TRUE(::fight.groupFoeFlag);
    EXPECT_TRUE(::fight.enemyFar);
    EXPECT_DOUBLE_EQ(::fight.lastPedDistance, 40.0);
}

}  // namespace
