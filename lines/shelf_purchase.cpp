#include "core/shared_state.h"
#include "core/speech.h"
#include "host/natives.h"
#include "lines/purchase.h"

namespace {

constexpr int32_t kBrowsingTask = 631;  // money is remembered afresh while it runs
constexpr int32_t kBuyingTask = 410;
constexpr int32_t kAdditionalMinDraw = 70;
constexpr uint32_t kFirstPurchaseHoldMs = 1000;

// The task queries ask for the player's ped afresh.
bool playerTaskActive(int32_t task) { return isTaskActive(playerPedId(), task); }

void refreshBaseline(PurchaseState& state) {
    if (!playerTaskActive(kBrowsingTask) || inCombat) {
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
    if (!playerTaskActive(kBuyingTask)) return false;
    const int32_t money = cashBalance();
    if (money >= state.cashBaseline || inCombat) return false;
    state.cashBaseline = money;
    return true;
}

bool firstPurchase(PurchaseState& state) {
    if (state.shopLineCount != 0) return false;
    return takePurchase(state);
}

// A further purchase is taken whether or not it earns a line, so a silent one is not
// counted again once the visit's count has been reset.
bool furtherPurchaseWorthALine(PurchaseState& state) {
    if (state.shopLineCount == 0 || !takePurchase(state)) return false;
    return state.shopLineCount == 1 || state.shelfDraw >= kAdditionalMinDraw;
}

void thanksOrCombatEnd(PurchaseState& state) {
    const bool inShop = isInteriorScene();
    if (state.shopLineCount <= 0) return;
    if (!inShop && !inCombat) {
        state.shopLineCount = 0;
        speak("PLAYER_SHOP_THANKS_NEUTRAL");
        state.shelfDrawArmed = true;
    } else if (inCombat) {
        state.shopLineCount = 0;  // the visit ends without thanks
        state.shelfDrawArmed = true;
    }
}

}  // namespace

void shelfPurchaseLines(PurchaseState& state) {
    refreshBaseline(state);
    if (firstPurchase(state)) {
        speak("PLAYER_GENERIC_BUY_SHELVES");
        state.shopLineCount = 1;
        // Holds the whole script; the rest of the tick goes on with the snapshot it began with.
        waitForGame(kFirstPurchaseHoldMs);
    } else if (furtherPurchaseWorthALine(state)) {
        speak("PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL");
        state.shopLineCount = 2;
    }
    thanksOrCombatEnd(state);
}
