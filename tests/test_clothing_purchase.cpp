// The clothing line: the shop scan's reading and draw, the draw threshold, and the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "lines/purchase.h"
#include "tests/sim_support.h"

namespace {

// Two shopkeepers in view of a player who is not; the control that keeps the line quiet is off.
// The player's own ped is not listed, so the tailor heads the list and the assistant ends it.
constexpr const char* kShop = R"({"name": "clothing", "duration_ms": 1000,
    "player": {"on_screen": false, "listed": false},
    "peds": [{"id": "tailor", "on_screen": true}, {"id": "assistant", "on_screen": true}],
    "world": {"money": 200, "disabled": {"0": ["0x8FD015D8"]}}})";

void clothingTick(PurchaseState& state) {
    simtest::newTick();
    clothingPurchaseLine(state);
}

// The player has just paid: in view himself, and poorer.
void pay(sim::StandIn& host, int32_t money) {
    host.world().player.onScreen = true;
    host.world().readings.money = money;
}

int clothingLines(const sim::StandIn& host) {
    int n = 0;
    for (const sim::SpeechEvent& event : host.speech()) n += event.line == "PLAYER_PURCHASED_CLOTHING";
    return n;
}

TEST(ClothingPurchase, TheLastMatchOfAScanSetsTheDrawAndTheReading) {
    struct Case {
        std::vector<int32_t> draws;  // tailor's, then assistant's
        bool speaks;
    };
    for (const Case& c : {Case{{40, 60}, true}, Case{{60, 40}, false}, Case{{49, 50}, true}, Case{{50, 49}, false}}) {
        simtest::DirectHost direct(kShop);
        direct.host.world().random.queue = c.draws;
        PurchaseState state;
        clothingTick(state);
        EXPECT_EQ(state.clothingDraw, c.draws.back());
        EXPECT_EQ(state.cashBaseline, 200);
        pay(direct.host, 199);
        clothingTick(state);
        EXPECT_EQ(clothingLines(direct.host), c.speaks ? 1 : 0) << "draws " << c.draws[0] << ", " << c.draws[1];
        EXPECT_EQ(state.shopLineCount, c.speaks ? 1 : 0);
    }
}

TEST(ClothingPurchase, ScanMatchesAShopkeeperInViewOnlyWhileThePlayerIsNot) {
    struct Case {
        bool playerOnScreen;
        bool keeperOnScreen;
        bool keeperIsPlayer;
        bool matches;
    };
    const Case cases[] = {
        {false, true, false, true},
        {true, true, false, false},
        {false, false, false, false},
        {false, true, true, false},
    };
    for (const Case& c : cases) {
        simtest::DirectHost direct(kShop);
        direct.host.world().player.onScreen = c.playerOnScreen;
        for (sim::SimPed& ped : direct.host.world().peds) {
            ped.onScreen = c.keeperOnScreen;
            ped.isPlayer = c.keeperIsPlayer;
        }
        direct.host.world().random.mode = sim::GameRandom::Mode::fixed;
        direct.host.world().random.value = 80;
        PurchaseState state;
        clothingTick(state);
        EXPECT_EQ(state.shopScanArmed, !c.matches) << "player in view " << c.playerOnScreen << ", keeper in view "
                                                   << c.keeperOnScreen << ", keeper a player " << c.keeperIsPlayer;
        EXPECT_EQ(state.cashBaseline, c.matches ? 200 : 0);
    }
}

TEST(ClothingPurchase, PurchaseNeedsTheControlOffTheMoneyBelowTheScanDoneAndThePlayerInView) {
    struct Case {
        bool controlEnabled;
        int32_t money;
        bool scanArmed;
        bool playerOnScreen;
        bool speaks;
        const char* why;
    };
    const Case cases[] = {
        {false, 199, false, true, true, "every condition met"},
        {true, 199, false, true, false, "the control is enabled"},
        {false, 200, false, true, false, "money equal to the reading"},
        {false, 199, true, true, false, "the scan has not matched since it was armed"},
        {false, 199, false, false, false, "the player is not in view"},
    };
    for (const Case& c : cases) {
        simtest::DirectHost direct(kShop);
        if (c.controlEnabled) direct.host.world().readings.disabled.clear();
        direct.host.world().readings.money = c.money;
        direct.host.world().player.onScreen = c.playerOnScreen;
        // Both shopkeepers out of view, so an armed scan matches nothing.
        for (sim::SimPed& ped : direct.host.world().peds) ped.onScreen = false;
        PurchaseState state;
        state.shopScanArmed = c.scanArmed;
        state.cashBaseline = 200;
        state.clothingDraw = 80;
        clothingTick(state);
        EXPECT_EQ(clothingLines(direct.host), c.speaks ? 1 : 0) << c.why;
    }
}

// The clothing line opens a visit at one line whatever the count was, so a shelf purchase
// after it earns the additional line whatever the shelf draw.
TEST(ClothingPurchase, TheLineSetsTheVisitCountToOne) {
    for (const int32_t countBefore : {0, 1, 2}) {
        simtest::DirectHost direct(kShop);
        pay(direct.host, 150);
        PurchaseState state;
        state.shopScanArmed = false;
        state.cashBaseline = 200;
        state.clothingDraw = 80;
        state.shopLineCount = countBefore;
        clothingTick(state);
        ASSERT_EQ(clothingLines(direct.host), 1) << "count before " << countBefore;
        EXPECT_EQ(state.shopLineCount, 1) << "count before " << countBefore;
    }
}

TEST(ClothingPurchase, ADrawBelowFiftyGivesNoLineAndScansAgain) {
    for (const int32_t draw : {49, 50}) {
        simtest::DirectHost direct(kShop);
        pay(direct.host, 150);
        PurchaseState state;
        state.shopScanArmed = false;
        state.cashBaseline = 200;
        state.clothingDraw = draw;
        clothingTick(state);
        EXPECT_EQ(clothingLines(direct.host), draw >= 50 ? 1 : 0) << "draw " << draw;
        EXPECT_EQ(state.shopScanArmed, draw < 50) << "draw " << draw;
    }
}

TEST(ClothingPurchase, RestEndsExactly15000MsAfterTheLineWithoutAFurtherPurchase) {
    simtest::DirectHost direct(kShop);
    PurchaseState state;
    state.clothingArmed = false;
    state.shopScanArmed = false;
    state.clothingDraw = 80;
    state.cashBaseline = 100;  // the player's 200 is above the reading: no purchase test passes
    state.clothingStamp = static_cast<int32_t>(direct.host.gameTimer()) - 14999;
    clothingTick(state);
    EXPECT_FALSE(state.clothingArmed) << "14999 ms";
    state.clothingStamp -= 1;
    clothingTick(state);
    EXPECT_TRUE(state.clothingArmed) << "15000 ms";
    EXPECT_TRUE(state.shopScanArmed);
}

}  // namespace
