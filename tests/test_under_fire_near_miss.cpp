// Under-fire and law near-miss lines: the shared gate, the stamp test's bounds, what a firing
// says and leaves behind, and the end of the rest within a tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "lines/law_near_miss.h"
#include "lines/under_fire.h"
#include "tests/combat_line_block.h"

namespace {

struct FireWorld {
    std::string gunmanPos = "[20, 0, 0]";
    std::string bullet = "[1, 0, 0]";
    int32_t health = 200;
    int32_t standing = 0;
};

// The gunman fights the player; two brawlers 50 m off, listed before him, keep the census at
// several enemies and never qualify, since they are not fighting the player. The player's own
// ped heads the list and the gunman ends it.
std::string world(const FireWorld& w) {
    return R"({"name": "fire", "duration_ms": 1000, "frame_ms": [10], "clock": {"game_timer_start": 200000},
        "game_random": {"mode": "fixed", "value": 90},
        "player": {"weapons": {"0": "weapon_revolver_cattleman"}, "health": )" +
           std::to_string(w.health) + R"(},
        "world": {"bullets": [)" + w.bullet + R"(], "standing": )" + std::to_string(w.standing) + R"(},
        "peds": [{"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true},
                 {"id": "gunman", "pos": )" + w.gunmanPos + R"(, "combat_with": ["player"]}]})";
}

template <typename State, void (*Block)(State&)>
struct Fire : combattest::LineBlock<State, Block> {
    explicit Fire(const FireWorld& w = {}) : combattest::LineBlock<State, Block>(world(w)) {}
};
using UnderFire = Fire<UnderFireState, underFireLines>;
using NearMiss = Fire<LawNearMissState, lawNearMissLines>;
using combattest::Lines;

// The fields of the two records that the shared tests look at.
template <typename State>
struct Fields {
    bool State::*ready;
    int32_t State::*restStamp;
    bool State::*drawArmed;
    int32_t State::*draw;
    DwellLatch State::*latch;
};
constexpr Fields<UnderFireState> kUnderFireFields{&UnderFireState::underFireReady, &UnderFireState::underFireStamp,
                                                  &UnderFireState::underFireDrawArmed, &UnderFireState::underFireDraw,
                                                  &UnderFireState::underFireLatch};
constexpr Fields<LawNearMissState> kNearMissFields{&LawNearMissState::nearMissReady, &LawNearMissState::nearMissStamp,
                                                   &LawNearMissState::nearMissDrawArmed, &LawNearMissState::nearMissDraw,
                                                   &LawNearMissState::nearMissLatch};

struct StampCase {
    const char* why;
    FireWorld w;
    int32_t draw;
    int32_t seconds;
    bool stamps;
    bool asksForDraw;
};

// A stamp taken leaves the latch disarmed; the stamp given here keeps the dwell from ending
// in this tick, and a recent rest stamp keeps the hold check from asking for a draw.
template <typename Trigger, typename State, size_t N>
void checkStampTest(const StampCase (&cases)[N], const Fields<State>& f) {
    for (const StampCase& c : cases) {
        Trigger t(c.w);
        t.state.*f.drawArmed = false;
        t.state.*f.draw = c.draw;
        t.state.*f.latch = DwellLatch{true, t.now()};
        t.state.*f.restStamp = t.now();
        EXPECT_TRUE(t.tick(c.seconds).empty()) << c.why;
        EXPECT_EQ(!(t.state.*f.latch).armed, c.stamps) << c.why;
        EXPECT_EQ(t.state.*f.drawArmed, c.asksForDraw) << c.why;
    }
}

// Which gunmen and bullets start the dwell: the gunman beyond 10 m and within 30 m, the
// bullet within the trigger's sphere, a draw of 90 or more.
TEST(UnderFire, TheStampTest) {
    const StampCase cases[] = {
        {"gunman 20 m off, bullet 25 m off", {.bullet = "[0, 25, 0]"}, 90, 30, true, false},
        {"gunman exactly 10.0 m off", {.gunmanPos = "[10, 0, 0]"}, 90, 30, false, false},
        {"gunman 10.01 m off", {.gunmanPos = "[10.01, 0, 0]"}, 90, 30, true, false},
        {"gunman exactly 30.0 m off", {.gunmanPos = "[0, 30, 0]"}, 90, 30, true, false},
        {"gunman 30.01 m off", {.gunmanPos = "[0, 30.01, 0]"}, 90, 30, false, false},
        {"the only bullet 31 m off", {.bullet = "[31, 0, 0]"}, 90, 30, false, false},
        {"a draw of 89", {}, 89, 30, false, true},
        {"29 fight seconds", {}, 89, 29, false, false},
    };
    checkStampTest<UnderFire>(cases, kUnderFireFields);
}

// The same, with the 1.5 m sphere, ten fight seconds and the health test among the
// qualifying ones.
TEST(NearMiss, TheStampTest) {
    const StampCase cases[] = {
        {"gunman 20 m off, bullet 1.45 m off", {.bullet = "[0, 1.45, 0]"}, 90, 10, true, false},
        {"the only bullet 1.6 m off", {.bullet = "[1.6, 0, 0]"}, 90, 10, false, false},
        {"gunman exactly 10.0 m off", {.gunmanPos = "[10, 0, 0]"}, 90, 10, false, false},
        {"gunman exactly 30.0 m off", {.gunmanPos = "[0, 0, 30]"}, 90, 10, true, false},
        {"gunman 30.01 m off", {.gunmanPos = "[30.01, 0, 0]"}, 90, 10, false, false},
        {"a draw of 89", {}, 89, 10, false, true},
        {"nine fight seconds", {}, 89, 9, false, false},
        {"below half health", {.health = 99}, 89, 10, false, false},
        {"at half health", {.health = 100}, 89, 10, false, true},
    };
    checkStampTest<NearMiss>(cases, kNearMissFields);
}

// Near or far by a bullet within 10 m; the far line only at half health or more. Every
// firing starts the rest and clears the draw flag, also when the hold check of the player,
// examined first, has just set it.
TEST(UnderFire, WhatAFiringSays) {
    struct Case {
        FireWorld w;
        Lines said;
    };
    const Case cases[] = {
        {{.bullet = "[0, 9.9, 0]", .health = 99}, {"player_under_fire_near"}},
        {{.bullet = "[0, 10.5, 0]", .health = 100}, {"player_under_fire_far"}},
        {{.bullet = "[0, 10.5, 0]", .health = 99}, {}},
    };
    for (const Case& c : cases) {
        UnderFire uf(c.w);
        uf.state.underFireDrawArmed = false;
        uf.state.underFireDraw = 90;
        uf.state.underFireLatch = DwellLatch{false, uf.now() - 750};
        EXPECT_EQ(uf.tick(30), c.said) << c.w.bullet << " at health " << c.w.health;
        EXPECT_FALSE(uf.state.underFireReady);
        EXPECT_EQ(uf.state.underFireStamp, uf.now());
        EXPECT_TRUE(uf.state.underFireLatch.armed);
        EXPECT_FALSE(uf.state.underFireDrawArmed);
        EXPECT_TRUE(uf.tick(30).empty()) << "resting";
    }
}

// The sign of the standing picks the line; the draw in force stays for after the rest.
TEST(NearMiss, WhatALineSays) {
    struct Case {
        int32_t standing;
        const char* line;
    };
    for (const Case& c : {Case{0, "law_near_miss_on_player_pos"}, Case{-1, "law_near_miss_on_player_neg"},
                          Case{INT32_MIN, "law_near_miss_on_player_neg"}}) {
        NearMiss nm({.standing = c.standing});
        nm.state.nearMissDrawArmed = false;
        nm.state.nearMissDraw = 95;
        nm.state.nearMissStamp = nm.now() - 1000;  // no hold check asks for a draw either
        nm.state.nearMissLatch = DwellLatch{false, nm.now() - 750};
        EXPECT_EQ(nm.tick(10), Lines{c.line}) << c.standing;
        EXPECT_FALSE(nm.state.nearMissReady);
        EXPECT_EQ(nm.state.nearMissStamp, nm.now());
        EXPECT_TRUE(nm.state.nearMissLatch.armed);
        EXPECT_FALSE(nm.state.nearMissDrawArmed) << "a line asks for no fresh draw";
        EXPECT_TRUE(nm.tick(10).empty()) << "resting";
    }
}

// The dwell ends 750 ms after its stamp, not a millisecond sooner.
TEST(UnderFire, TheDwellRuns750Ms) {
    for (const int32_t sinceMs : {749, 750}) {
        UnderFire uf;
        uf.state.underFireDrawArmed = false;
        uf.state.underFireDraw = 90;
        uf.state.underFireLatch = DwellLatch{false, uf.now() - sinceMs};
        EXPECT_EQ(uf.tick(30).size(), sinceMs >= 750 ? 1u : 0u) << sinceMs;
        NearMiss nm;
        nm.state.nearMissDrawArmed = false;
        nm.state.nearMissDraw = 90;
        nm.state.nearMissLatch = DwellLatch{false, nm.now() - sinceMs};
        EXPECT_EQ(nm.tick(10).size(), sinceMs >= 750 ? 1u : 0u) << sinceMs;
    }
}

// The first examined ped, the player himself, ends the rest; the gunman then fails the stamp
// test (too far) and speaks at once against the latch's old stamp.
TEST(UnderFire, TheRestEndsWithinTheTickAndTheLineComesAtOnce) {
    for (const int32_t sinceMs : {44999, 45000}) {
        UnderFire uf({.gunmanPos = "[0, 40, 0]", .bullet = "[3, 0, 0]"});
        uf.state.underFireReady = false;
        uf.state.underFireStamp = uf.now() - sinceMs;
        uf.state.underFireDrawArmed = false;
        uf.state.underFireDraw = 90;
        uf.state.underFireLatch = DwellLatch{true, uf.now() - 46000};
        const Lines said = uf.tick(30);
        EXPECT_EQ(said, sinceMs >= 45000 ? Lines{"player_under_fire_near"} : Lines{}) << sinceMs;
        if (sinceMs < 45000) {
            EXPECT_FALSE(uf.state.underFireReady);
            EXPECT_FALSE(uf.state.underFireDrawArmed);
        }
    }
}

TEST(NearMiss, TheRestEndsWithinTheTickAndTheLineComesAtOnce) {
    for (const int32_t sinceMs : {59999, 60000}) {
        NearMiss nm({.gunmanPos = "[0, 40, 0]"});
        nm.state.nearMissReady = false;
        nm.state.nearMissStamp = nm.now() - sinceMs;
        nm.state.nearMissDrawArmed = false;
        nm.state.nearMissDraw = 90;
        nm.state.nearMissLatch = DwellLatch{true, nm.now() - 61000};
        const Lines said = nm.tick(10);
        EXPECT_EQ(said, sinceMs >= 60000 ? Lines{"law_near_miss_on_player_pos"} : Lines{}) << sinceMs;
        EXPECT_EQ(nm.state.nearMissDrawArmed, sinceMs >= 60000) << "the end of the rest asks for a draw";
    }
}

// Until the first stamp, the dwell never counts as run out, so the first line of a session
// needs a real stamp: no line at the thirtieth (tenth) second from a gunman who fails the
// stamp test, and one 750 ms after a gunman who passes it.
TEST(UnderFire, TheFirstLineWaitsForARealStamp) {
    UnderFire uf({.gunmanPos = "[0, 40, 0]"});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(uf.tick(30).empty());
    NearMiss nm({.gunmanPos = "[0, 40, 0]"});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(nm.tick(10).empty());

    UnderFire stamped;
    EXPECT_TRUE(stamped.tick(30).empty());
    const int32_t stamp = stamped.state.underFireLatch.stamp;
    EXPECT_EQ(stamp, stamped.now());
    Lines said;
    for (int frame = 0; said.empty() && frame < 100; ++frame) {
        stamped.fight.direct.nextFrame();
        said = stamped.tick(30);
    }
    EXPECT_EQ(said, Lines{"player_under_fire_near"});
    EXPECT_EQ(elapsedMs(stamped.now(), stamp), 750);
}

// A closed gate changes nothing at all, not even the draw.
TEST(UnderFire, AClosedGateChangesNothing) {
    struct Case {
        const char* why;
        void (*close)(sim::StandIn&);
    };
    const Case cases[] = {
        {"speech playing", [](sim::StandIn& h) { h.world().player.ambientSpeech = true; }},
        {"unarmed", [](sim::StandIn& h) { h.world().player.weapons[0] = 0xA2719263; }},
        {"one enemy", [](sim::StandIn& h) {
             for (sim::SimPed& p : h.world().peds) p.inCombat = false;
         }},
        {"speech gate closed", nullptr},
    };
    for (const Case& c : cases) {
        UnderFire uf;
        NearMiss nm;
        for (auto* host : {&uf.fight.direct.host, &nm.fight.direct.host}) {
            if (c.close) c.close(*host);
        }
        const DwellLatch fires{false, uf.now() - 750};
        uf.state = UnderFireState{true, uf.now() - 50000, true, 95, fires};
        nm.state = LawNearMissState{true, nm.now() - 70000, true, 95, fires};
        uf.fight.snapshot();
        if (!c.close) tick.speechGate = false;
        ::fight.fightSeconds = 30;
        underFireLines(uf.state);
        nm.fight.snapshot();
        if (!c.close) tick.speechGate = false;
        ::fight.fightSeconds = 30;
        lawNearMissLines(nm.state);

        EXPECT_TRUE(uf.fight.direct.host.speech().empty()) << c.why;
        EXPECT_TRUE(nm.fight.direct.host.speech().empty()) << c.why;
        EXPECT_TRUE(uf.state.underFireDrawArmed && nm.state.nearMissDrawArmed) << c.why;
        EXPECT_EQ(uf.state.underFireDraw, 95) << c.why;
        EXPECT_EQ(nm.state.nearMissDraw, 95) << c.why;
        EXPECT_TRUE(uf.state.underFireReady && nm.state.nearMissReady) << c.why;
        EXPECT_EQ(uf.state.underFireStamp, uf.now() - 50000) << c.why;
        EXPECT_EQ(nm.state.nearMissStamp, nm.now() - 70000) << c.why;
        EXPECT_FALSE(uf.state.underFireLatch.armed || nm.state.nearMissLatch.armed) << c.why;
    }
}

// With the gate open the draw is taken even when no ped is listed.
TEST(UnderFire, TheDrawComesEvenWithNoPeds) {
    UnderFire uf;
    NearMiss nm;
    for (auto* host : {&uf.fight.direct.host, &nm.fight.direct.host}) {
        host->world().player.listed = false;
        host->world().peds.clear();
    }
    uf.fight.snapshot();
    tick.multipleEnemies = true;  // as if the census had counted two
    underFireLines(uf.state);
    nm.fight.snapshot();
    tick.multipleEnemies = true;
    lawNearMissLines(nm.state);
    EXPECT_FALSE(uf.state.underFireDrawArmed);
    EXPECT_EQ(uf.state.underFireDraw, 90);
    EXPECT_FALSE(nm.state.nearMissDrawArmed);
    EXPECT_EQ(nm.state.nearMissDraw, 90);
}

}  // namespace
