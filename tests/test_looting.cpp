// Looting lines: the gate and its fresh draw, the hold before the line, the rest after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "lines/looting.h"
#include "tests/sim_support.h"

namespace {

// How the game lists the peds: behind the player's own ped, or without it, the companion
// first and the body last or the other way round.
enum class Listing { playerFirst, companionFirst, bodyFirst };
// The same checks run for each order, so a result that hangs on where the player's ped, the
// companion or the body stands in the list shows up.
constexpr Listing kListings[] = {Listing::playerFirst, Listing::companionFirst, Listing::bodyFirst};
const char* describe(Listing listing) {
    // Indexed by the enumerator's value, so the names must stay in the order in which Listing
    // declares them.
    const char* const names[] = {"player first", "companion first", "body first"};
    return names[static_cast<int>(listing)];
}

// Looting a body at the player's feet with a companion close by.
std::string overABody(Listing listing = Listing::playerFirst) {
    const std::string micah = R"({"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [2, 0, 0]})";
    const std::string body = R"({"id": "body", "pos": [0.2, 0, 0], "dead": true, "male": false})";
    // The fixed random value makes the draw repeatable. With "listed" false the player's own ped
    // is left out, and the order of "peds" alone decides who comes first.
    return std::string(R"({"name": "loot", "duration_ms": 1000,
        "game_random": {"mode": "fixed", "value": 90},
        "player": {"tasks": [445], "listed": )") +
           (listing == Listing::playerFirst ? "true" : "false") + R"(},
        "peds": [)" + (listing == Listing::bodyFirst ? body + ", " + micah : micah + ", " + body) + "]}";
}

// The combat flag is shared by the whole program, so it is put back to false after the call and
// cannot leak into a later tick or test.
void lootTick(LootingState& state, bool fighting = false) {
    simtest::newTick();
    ::fight.inCombat = fighting;
    lootingLines(state);
    ::fight.inCombat = false;
}

TEST(Looting, AClosedGateSpeaksNothingAndAsksForAFreshDraw) {
    struct Case {
        const char* why;
        // Changes the world before newTick takes its snapshot. The last two cases leave the world
        // alone, as their conditions are shared state set after the snapshot.
        void (*close)(sim::StandIn&);
        bool fighting;
        bool speechGateOpen;
    };
    const Case cases[] = {
        {"task 445 off", [](sim::StandIn& h) { h.world().player.tasks.clear(); }, false, true},
        {"ambient speech playing", [](sim::StandIn& h) { h.world().player.ambientSpeech = true; }, false, true},
        {"in combat", [](sim::StandIn&) {}, true, true},
        {"speech gate closed", [](sim::StandIn&) {}, false, false},
    };
    for (const Case& c : cases) {
        simtest::DirectHost direct(overABody());
        c.close(direct.host);
        LootingState state;
        // Starts false, so finding it true afterwards proves that the closed gate armed it.
        state.lootDrawArmed = false;
        state.lootDraw = 90;
        simtest::newTick();
        tick.speechGate = c.speechGateOpen;
        ::fight.inCombat = c.fighting;
        lootingLines(state);
        ::fight.inCombat = false;
        EXPECT_TRUE(direct.host.speech().empty()) << c.why;
        EXPECT_TRUE(state.lootDrawArmed) << c.why;
    }
}

TEST(Looting, TheScriptHoldsASecondBeforeTheLineAndStampsAfterIt) {
    for (const Listing listing : kListings) {
        simtest::DirectHost direct(overABody(listing));
        LootingState state;
        const uint32_t before = direct.host.gameTimer();
        lootTick(state);

        // Must stop the test on failure, since the next line reads the first element.
        ASSERT_EQ(direct.host.speech().size(), 1u) << describe(listing);
        const sim::SpeechEvent& line = direct.host.speech()[0];
        EXPECT_EQ(line.line, "LOOTING_FEMALE_BODY");
        ASSERT_EQ(direct.host.hostCalls().size(), 1u);
        EXPECT_EQ(direct.host.hostCalls()[0].function, "scriptWait");
        EXPECT_EQ(direct.host.hostCalls()[0].value, 1000u);
        // Holds only if the clock moves on during the wait inside the one lootingLines call.
        EXPECT_GE(line.gameTimer - before, 1000u) << "the line comes after the hold";
        // The stamp is the time of the line, not of the tick's start, so the hold does not eat
        // into the rest.
        EXPECT_EQ(static_cast<uint32_t>(state.lootStamp), line.gameTimer);
        EXPECT_FALSE(state.lootReady);
    }
}

TEST(Looting, RestLastsExactly5000MsFromTheStamp) {
    for (const Listing listing : kListings) {
        simtest::DirectHost direct(overABody(listing));
        const int32_t now = static_cast<int32_t>(direct.host.gameTimer());
        for (const int32_t sinceMs : {4999, 5000}) {
            LootingState state;
            state.lootReady = false;
            state.lootDrawArmed = false;
            state.lootDraw = 90;
            // With now at 20000, 4999 gives a stamp of 15001, one millisecond short of the rest's
            // end, and 5000 gives 15000, exactly at it.
            state.lootStamp = now - sinceMs;
            lootTick(state);
            EXPECT_TRUE(direct.host.speech().empty()) << "the pair that ends the rest does not speak itself";
            EXPECT_EQ(state.lootReady, sinceMs >= 5000) << sinceMs << " ms, " << describe(listing);
            // The flag started false, so at 4999 it must be untouched and at 5000 armed together
            // with lootReady.
            EXPECT_EQ(state.lootDrawArmed, sinceMs >= 5000) << sinceMs << " ms, " << describe(listing);
        }
    }
}

}  // namespace
