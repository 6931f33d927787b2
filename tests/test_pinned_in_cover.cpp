// The pinned-in-cover trigger's shared counter and its draw flag, driven straight against
// the stand-in's world.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "lines/pinned_in_cover.h"
#include "tests/sim_support.h"

namespace {

std::string world(const std::string& player, const std::string& bullets, const std::string& peds,
                  const std::string& random = R"({"mode": "fixed", "value": 99})") {
    return R"({"name": "pinned", "duration_ms": 1000, "game_random": )" + random +
           R"(, "player": )" + player + R"(, "world": {"bullets": )" + bullets + R"(}, "peds": [)" +
           peds + "]}";
}

constexpr const char* kHurtInCover =
    R"({"pos": [0, 0, 0], "in_cover": true, "in_combat": true, "health": 90, "max_health": 200})";

// One tick's pinned block on a fresh snapshot, from the given counter.
int32_t coverTicksAfterOneTick(const std::string& json, int32_t before, PinnedState& state) {
    simtest::DirectHost direct(json);
    ::fight.coverTicks = before;
    simtest::newTick();
    pinnedInCoverLine(state);
    EXPECT_TRUE(direct.host.error().empty()) << direct.host.error();
    return ::fight.coverTicks;
}

TEST(PinnedInCover, CoverTicksRiseByOneOnlyInCoverUnderFire) {
    struct Case {
        const char* player;
        const char* bullets;
        int32_t raisedBy;
        const char* why;
    };
    const Case cases[] = {
        {kHurtInCover, "[[1, 0, 0]]", 1, "in cover, a bullet within 5 m"},
        {kHurtInCover, "[[1, 0, 0], [0, 2, 0], [0, 0, 3]]", 1, "three bullets still count one tick"},
        {kHurtInCover, "[[9, 0, 0]]", 0, "the only bullet 9 m away"},
        {R"({"in_cover": false, "health": 90, "max_health": 200})", "[[1, 0, 0]]", 0, "out of cover"},
        {R"({"in_cover": true, "ambient_speech": true, "health": 90, "max_health": 200})", "[[1, 0, 0]]", 0,
         "in cover while the speech query answers"},
    };
    for (const Case& c : cases) {
        PinnedState state;
        EXPECT_EQ(coverTicksAfterOneTick(world(c.player, c.bullets, ""), 7, state), 7 + c.raisedBy) << c.why;
    }
}

// A closed gate A changes nothing, not even the said-mark of a healed player.
TEST(PinnedInCover, OutOfCoverTheMarkAndTheFlagStay) {
    PinnedState state;
    state.pinSaid = true;
    state.pinDrawArmed = false;
    const std::string healed = R"({"in_cover": false, "health": 200, "max_health": 200})";
    coverTicksAfterOneTick(world(healed, "[[1, 0, 0]]", ""), 30, state);
    EXPECT_TRUE(state.pinSaid);
    EXPECT_FALSE(state.pinDrawArmed);
}

// With twenty ticks the gate stays shut; the 21st opens it, at half health exactly.
TEST(PinnedInCover, TheGateOpensAboveTwentyCoverTicks) {
    const std::string companion = R"({"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [3, 0, 0]})";
    for (const int32_t before : {19, 20}) {
        PinnedState state;
        const std::string halfHealth =
            R"({"pos": [0, 0, 0], "in_cover": true, "in_combat": true, "health": 100, "max_health": 200})";
        coverTicksAfterOneTick(world(halfHealth, "[[1, 0, 0]]", companion), before, state);
        EXPECT_EQ(state.pinSaid, before + 1 > 20) << "coverTicks " << before + 1;
    }
}

// Whatever a draw finds, the next open tick may draw again: without that a good draw with
// nobody close, or a tick with no peds, would shut gate B for the rest of the game.
TEST(PinnedInCover, EveryDrawArmsTheNextOne) {
    struct Case {
        const char* player;
        const char* peds;
        int32_t draw;
        bool startsSequence;
        const char* why;
    };
    const std::string listed = kHurtInCover;
    const std::string unlisted =
        R"({"listed": false, "in_cover": true, "in_combat": true, "health": 90, "max_health": 200})";
    const Case cases[] = {
        {unlisted.c_str(), "", 99, false, "no peds listed"},
        {listed.c_str(), R"({"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [10.01, 0, 0]})", 99, false,
         "the companion 10.01 m away"},
        {listed.c_str(), R"({"id": "stranger", "pos": [1, 0, 0]})", 50, false, "no companion at all"},
        {listed.c_str(), R"({"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [3, 0, 0]})", 49, false,
         "a draw of 49"},
        {listed.c_str(), R"({"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [10.0, 0, 0]})", 50, true,
         "a draw of 50 with the companion at 10.0 m"},
    };
    for (const Case& c : cases) {
        PinnedState state;
        const std::string random = R"({"mode": "fixed", "value": )" + std::to_string(c.draw) + "}";
        coverTicksAfterOneTick(world(c.player, "[[1, 0, 0]]", c.peds, random), 25, state);
        EXPECT_EQ(state.pinDraw, c.draw) << c.why << ": gate B must have drawn";
        EXPECT_TRUE(state.pinDrawArmed) << c.why;
        EXPECT_EQ(state.pinSaid, c.startsSequence) << c.why;
    }
}

}  // namespace
