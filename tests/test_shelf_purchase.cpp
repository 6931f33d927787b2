// Shelf purchases: what counts as a purchase, which line it earns, and the one-second hold.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "lines/purchase.h"
#include "tests/sim_support.h"

namespace {

// The JSON texts in this file spell the same number out as 410, so a change here has to be made
// there too.
constexpr int32_t kBuyingTask = 410;

// The player buying (task 410 on, 631 off) with this much money, still inside the shop.
std::string buying(int32_t money) {
    return R"({"name": "shelf", "duration_ms": 1000, "player": {"tasks": [410]}, "world": {"money": )" +
           std::to_string(money) + "}}";
}

std::vector<std::string> lines(const sim::StandIn& host) {
    std::vector<std::string> said;
    for (const sim::SpeechEvent& event : host.speech()) said.push_back(event.line);
    return said;
}

// One tick of the shelf block, from a fresh snapshot, out of combat.
void shelfTick(PurchaseState& state) {
    ::fight.inCombat = false;
    // The snapshot is renewed after the test has changed the world and before the block runs, so
    // the block compares the current money. The purchase state is passed in by the caller and
    // carries over from tick to tick.
    simtest::newTick();
    shelfPurchaseLines(state);
}

TEST(ShelfPurchase, OnlyMoneyStrictlyBelowTheBaselineIsAPurchase) {
    struct Case {
        int32_t baseline;
        int32_t money;
        bool purchase;
    };
    // The test is a strict, signed comparison. As an unsigned number -1 would be 4294967295 and
    // not below 0, yet it must count as a drop. INT_MIN + 1 is the lowest baseline that any
    // reading can still be below.
    const Case cases[] = {
        {100, 99, true},   // a drop of 1
        {100, 100, false}, // equal money
        {100, 101, false},
        {0, 0, false},     // no baseline taken yet: a non-negative reading never counts
        {0, 5000, false},
        {0, -1, true},     // compared as signed values
        {INT_MIN + 1, INT_MIN, true},
    };
    for (const Case& c : cases) {
        // A new host for each case starts with an empty speech list, so a line from one case
        // cannot count in the next.
        simtest::DirectHost direct(buying(c.money));
        PurchaseState state;
        state.cashBaseline = c.baseline;
        shelfTick(state);
        const std::vector<std::string> expected =
            c.purchase ? std::vector<std::string>{"PLAYER_GENERIC_BUY_SHELVES"} : std::vector<std::string>{};
        EXPECT_EQ(lines(direct.host), expected) << "baseline " << c.baseline << ", money " << c.money;
        EXPECT_EQ(state.shopLineCount, c.purchase ? 1 : 0);
    }
}

TEST(ShelfPurchase, LineFollowsTheVisitCountAndTheDraw) {
    struct Case {
        int32_t countBefore;
        int32_t shelfDraw;
        const char* line;  // nullptr: none
        int32_t countAfter;
    };
    // With a count of 0 the first line comes whatever the draw. With 1 the additional line comes
    // even on a draw of 0. From 2 on the draw decides, 70 being enough and 69 not, and the count
    // stays at 2.
    const Case cases[] = {
        {0, 0, "PLAYER_GENERIC_BUY_SHELVES", 1},
        {0, 99, "PLAYER_GENERIC_BUY_SHELVES", 1},
        {1, 0, "PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL", 2},
        {2, 70, "PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL", 2},
        {2, 69, nullptr, 2},
    };
    for (const Case& c : cases) {
        // Money of 90 against the baseline of 100 makes every case a purchase, so only the count
        // and the draw decide the line.
        simtest::DirectHost direct(buying(90));
        PurchaseState state;
        state.cashBaseline = 100;
        state.shopLineCount = c.countBefore;
        state.shelfDraw = c.shelfDraw;
        shelfTick(state);
        const std::vector<std::string> expected =
            c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
        EXPECT_EQ(lines(direct.host), expected) << "count " << c.countBefore << ", draw " << c.shelfDraw;
        EXPECT_EQ(state.shopLineCount, c.countAfter);
        EXPECT_EQ(state.cashBaseline, 90) << "a purchase takes the reading it was compared with, line or not";
    }
}

TEST(ShelfPurchase, OnePurchaseEarnsOneLineHoweverLongTheTaskStaysOn) {
    simtest::DirectHost direct(buying(100));
    PurchaseState state;
    state.cashBaseline = 100;
    state.shelfDraw = 90;  // any further purchase would be worth a line
    direct.host.world().readings.money = 90;
    // The first tick speaks and moves the baseline to 90. The other four compare 90 with 90 and
    // find no purchase.
    for (int i = 0; i < 5; ++i) shelfTick(state);
    EXPECT_EQ(lines(direct.host), std::vector<std::string>{"PLAYER_GENERIC_BUY_SHELVES"});

    // Two more drops, the second of a single unit, earn one line each. The last one comes at a
    // count of 2, where the draw of 90 is what lets it through.
    direct.host.world().readings.money = 80;
    for (int i = 0; i < 5; ++i) shelfTick(state);
    direct.host.world().readings.money = 79;
    for (int i = 0; i < 5; ++i) shelfTick(state);
    EXPECT_EQ(lines(direct.host), (std::vector<std::string>{"PLAYER_GENERIC_BUY_SHELVES",
                                                            "PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL",
                                                            "PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL"}));
}

TEST(ShelfPurchase, ASilentPurchaseIsNotCountedAgainAfterTheThanks) {
    simtest::DirectHost direct(buying(90));
    PurchaseState state;
    state.cashBaseline = 100;
    state.shopLineCount = 2;
    state.shelfDraw = 69;  // no further additional line
    shelfTick(state);
    EXPECT_TRUE(lines(direct.host).empty());
    direct.host.world().readings.interiorScene = false;  // leaving: the thanks line resets the count
    // The silent purchase has already moved the baseline to 90. Had it stayed at 100, the count of
    // 0 after the thanks would turn the same drop into a new first line within these five ticks.
    for (int i = 0; i < 5; ++i) shelfTick(state);
    EXPECT_EQ(lines(direct.host), std::vector<std::string>{"PLAYER_SHOP_THANKS_NEUTRAL"});
}

TEST(ShelfPurchase, OnlyTheFirstLineHoldsTheScriptForASecondRightAfterIt) {
    simtest::DirectHost direct(buying(90));
    PurchaseState state;
    state.cashBaseline = 100;
    shelfTick(state);
    // A second drop, to 80, earns the additional line, which must not add a hold of its own.
    direct.host.world().readings.money = 80;
    shelfTick(state);

    std::vector<uint64_t> waits;
    for (const sim::HostCall& call : direct.host.hostCalls()) {
        if (call.function == "scriptWait") waits.push_back(call.value);
    }
    // Comparing the whole list proves both the length and the number of holds: one wait of 1000 ms
    // for two lines.
    ASSERT_EQ(waits, std::vector<uint64_t>{1000});
    ASSERT_EQ(direct.host.speech().size(), 2u);
    EXPECT_EQ(direct.host.speech()[0].frame, direct.host.hostCalls().front().frame) << "the hold follows the line";
    // The clock in the events shows that the hold really passed: the second line comes at least a
    // second after the first.
    EXPECT_GE(direct.host.speech()[1].gameTimer - direct.host.speech()[0].gameTimer, 1000u);
}

// The first line goes straight on to the thanks: a drop during its hold is the next tick's.
TEST(ShelfPurchase, TheFirstLineSkipsTheFurtherPurchaseTestOfItsTick) {
    // The money falls to 80 at 500 ms, inside the one-second hold that follows the first line, so
    // the drop happens while the first tick is still running.
    simtest::DirectHost direct(R"({"name": "shelf", "duration_ms": 5000, "player": {"tasks": [410]},
        "world": {"money": 90}, "timeline": [{"at_ms": 500, "world": {"money": 80}}]})");
    PurchaseState state;
    state.cashBaseline = 100;
    shelfTick(state);
    EXPECT_EQ(lines(direct.host), std::vector<std::string>{"PLAYER_GENERIC_BUY_SHELVES"});
    // A count of 1 shows that the tick ended without treating the drop to 80 as a second purchase.
    EXPECT_EQ(state.shopLineCount, 1);
    // The new snapshot reads 80 against the baseline of 90, and the purchase is heard now.
    shelfTick(state);
    EXPECT_EQ(lines(direct.host),
              (std::vector<std::string>{"PLAYER_GENERIC_BUY_SHELVES", "PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL"}));
}

TEST(ShelfPurchase, ThanksOnlyOutOfCombatAndEitherEndOfTheVisitAsksForAFreshDraw) {
    struct Case {
        bool fighting;
        bool browsing;
        bool thanks;
    };
    // The visit ends through combat or through the thanks. Both must clear the count and arm the
    // draw again, but combat does so without a line.
    for (const Case c : {Case{false, false, true}, Case{false, true, true}, Case{true, false, false}}) {
        simtest::DirectHost direct(buying(100));
        direct.host.world().readings.interiorScene = false;  // the thanks need not wait
        direct.host.world().player.tasks = c.browsing ? std::set<int32_t>{631} : std::set<int32_t>{};
        PurchaseState state;
        state.cashBaseline = 100;
        state.shopLineCount = 1;
        // Starts disarmed, so the true expected below must have been set by the block.
        state.shelfDrawArmed = false;
        // The steps of shelfTick are written out because that helper sets the combat flag to
        // false. The flag is shared by all tests, so it is cleared again after the call.
        simtest::newTick();
        ::fight.inCombat = c.fighting;
        shelfPurchaseLines(state);
        ::fight.inCombat = false;
        const std::string why = std::string(c.fighting ? "fighting" : "calm") + (c.browsing ? ", browsing" : "");
        const std::vector<std::string> expected =
            c.thanks ? std::vector<std::string>{"PLAYER_SHOP_THANKS_NEUTRAL"} : std::vector<std::string>{};
        EXPECT_EQ(lines(direct.host), expected) << why;
        EXPECT_EQ(state.shopLineCount, 0) << why;
        EXPECT_TRUE(state.shelfDrawArmed) << why;
    }
}

TEST(ShelfPurchase, BrowsingOutOfCombatRenewsTheReadingAndDrawsOncePerStretch) {
    struct Case {
        bool browsing;
        bool fighting;
        bool renewed;
    };
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        simtest::DirectHost direct(buying(70));
        direct.host.world().player.tasks = c.browsing ? std::set<int32_t>{631} : std::set<int32_t>{};
        // Two different values tell how many draws were made: one leaves 33 in shelfDraw, a second
        // would leave 44.
        direct.host.world().random.queue = {33, 44};
        PurchaseState state;
        state.cashBaseline = 100;
        state.shelfDraw = 5;
        // The second tick belongs to the same stretch of browsing and must not draw again.
        for (int i = 0; i < 2; ++i) {
            simtest::newTick();
            ::fight.inCombat = c.fighting;
            shelfPurchaseLines(state);
            ::fight.inCombat = false;
        }
        const std::string why = std::string(c.browsing ? "browsing" : "not browsing") + (c.fighting ? ", fighting" : "");
        EXPECT_EQ(state.cashBaseline, c.renewed ? 70 : 100) << why;
        EXPECT_EQ(state.shelfDraw, c.renewed ? 33 : 5) << why << ": one draw when browsing starts";
        // The draw disarms the flag, which is what holds back a second draw; without a draw it
        // stays armed.
        EXPECT_EQ(state.shelfDrawArmed, !c.renewed) << why;
        EXPECT_TRUE(direct.host.speech().empty()) << why;
    }
}

TEST(ShelfPurchase, NoPurchaseWhileBrowsingOrFightingOrNotBuying) {
    struct Case {
        std::vector<int32_t> tasks;
        bool fighting;
        const char* why;
    };
    // Money is 10 below the baseline in every case, so each one lacks a purchase for its own
    // reason. In the first, browsing moves the baseline from 100 to 90 before the comparison,
    // which leaves no drop.
    const Case cases[] = {
        {{631, kBuyingTask}, false, "task 631 renews the baseline just before the test"},
        {{kBuyingTask}, true, "in combat"},
        {{}, false, "task 410 is off"},
    };
    for (const Case& c : cases) {
        simtest::DirectHost direct(buying(90));
        // The braces hold two iterators, so the set is filled from the range; an empty list gives
        // an empty set of tasks.
        direct.host.world().player.tasks = {c.tasks.begin(), c.tasks.end()};
        PurchaseState state;
        state.cashBaseline = 100;
        simtest::newTick();
        ::fight.inCombat = c.fighting;
        shelfPurchaseLines(state);
        ::fight.inCombat = false;
        EXPECT_TRUE(direct.host.speech().empty()) << c.why;
    }
}

}  // namespace
