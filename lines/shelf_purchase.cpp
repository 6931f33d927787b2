#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "host/natives.h"
#include "lines/purchase.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("shelf_purchase");
constexpr registry::SaidLine kFirstPurchaseLine = registry::said(kBlock, "PLAYER_GENERIC_BUY_SHELVES");
constexpr registry::SaidLine kFurtherPurchaseLine = registry::said(kBlock, "PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL");
constexpr registry::SaidLine kThanksLine = registry::said(kBlock, "PLAYER_SHOP_THANKS_NEUTRAL");

constexpr int32_t kBrowsingTask = 631;  // money is remembered afresh while it runs
constexpr int32_t kBuyingTask = 410;
constexpr int32_t kAdditionalMinDraw = 70;
constexpr uint32_t kFirstPurchaseHoldMs = 1000;

// The task queries ask for the player's ped afresh.
bool playerTaskActive(int32_t task) { return isTaskActive(playerPedId(), task); }

void refreshBaseline(PurchaseState& state) {
    if (!playerTaskActive(kBrowsingTask) || fight.inCombat) {
        state.shelfDrawArmed = true;
        return;
    }
    state.cashBaseline = cashBalance();
    if (!state.shelfDrawArmed) return;
    state.shelfDraw = gameRandomInt(0, 100);
    state.shelfDrawArmed = false;
}

// A purchase is the money below the baseline while buying, out of combat. The baseline then
// takes that reading, so one purchase is one line and the next line needs a further drop.
bool takePurchase(PurchaseState& state) {
    if (!DRAWL_NEEDS("player's `tasks` lack {}", playerTaskActive(kBuyingTask), kBuyingTask)) return false;
    const int32_t money = cashBalance();
    if (DRAWL_STOPS("`money` {} not below {}", money >= state.cashBaseline, money, state.cashBaseline) ||
        DRAWL_STOPS("player `in_combat` [inCombat]", fight.inCombat)) {
        return false;
    }
    state.cashBaseline = money;
    return true;
}

bool firstPurchase(PurchaseState& state) {
    DRAWL_PATH(kFirstPurchaseLine.name);
    if (DRAWL_STOPS("the visit has had a line", state.shopLineCount != 0)) return false;
    return takePurchase(state);
}

// A further purchase is taken whether or not it earns a line, so a silent one is not
// counted again once the visit's count has been reset.
bool furtherPurchaseWorthALine(PurchaseState& state) {
    DRAWL_PATH(kFurtherPurchaseLine.name);
    if (DRAWL_STOPS("no line yet in this visit", state.shopLineCount == 0) || !takePurchase(state)) return false;
    const bool worthALine = state.shopLineCount == 1 || state.shelfDraw >= kAdditionalMinDraw;
    return DRAWL_NEEDS("a third purchase with `game_random` draw {} < {}", worthALine, state.shelfDraw, kAdditionalMinDraw);
}

void thanksOrCombatEnd(PurchaseState& state) {
    DRAWL_PATH(kThanksLine.name);
    const bool inShop = isInteriorScene();
    if (DRAWL_STOPS("no line in this visit", state.shopLineCount <= 0)) return;
    if (!DRAWL_STOPS("still in the shop (`interior_scene`)", inShop) && !DRAWL_STOPS("player `in_combat` [inCombat]", fight.inCombat)) {
        state.shopLineCount = 0;
        speak(kThanksLine);
        state.shelfDrawArmed = true;
    } else if (fight.inCombat) {
        state.shopLineCount = 0;  // the visit ends without thanks
        state.shelfDrawArmed = true;
    }
}

}  // namespace

void shelfPurchaseLines(PurchaseState& state) {
    refreshBaseline(state);
    if (firstPurchase(state)) {
        speak(kFirstPurchaseLine);
        state.shopLineCount = 1;
        // Holds the whole script; the rest of the tick goes on with the snapshot it began with.
        waitForGame(kFirstPurchaseHoldMs);
    } else if (furtherPurchaseWorthALine(state)) {
        speak(kFurtherPurchaseLine);
        state.shopLineCount = 2;
    }
    thanksOrCombatEnd(state);
}
