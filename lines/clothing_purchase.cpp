#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "host/natives.h"
#include "lines/purchase.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("clothing_purchase");

// The clothing line keeps quiet while the game has this control enabled.
constexpr Hash kClothingQuietControl = 0x8FD015D8;
constexpr int32_t kClothingQuietPad = 0;
constexpr int32_t kClothingMinDraw = 50;
constexpr int32_t kClothingRestMs = registry::rest(kBlock, "clothing_rest").leastMs;

// A shopkeeper in view while the player is not: remember the money and draw for the line.
// Every match draws and reads again, so the last one in list order stands.
void scanForClothingCounter(PurchaseState& state) {
    for (int32_t j = 0; j < tick.pedCount; ++j) {
        const Ped ped = tick.peds[j];
        if (isPedAPlayer(ped)) continue;
        entityModel(ped);  // asked for its effect on the game, the answer is not needed
        if (isEntityOnScreen(tick.playerPed)) continue;
        if (!isEntityOnScreen(ped)) continue;
        state.clothingDraw = gameRandomInt(0, 100);
        state.cashBaseline = cashBalance();
        state.shopScanArmed = false;
    }
}

bool clothesBought(const PurchaseState& state) {
    const bool quiet = isControlEnabled(kClothingQuietPad, kClothingQuietControl);
    const int32_t money = cashBalance();
    if (DRAWL_STOPS("control {x} not `disabled` on pad {}", quiet, kClothingQuietControl, kClothingQuietPad) ||
        DRAWL_STOPS("`money` {} not below {}", money >= state.cashBaseline, money, state.cashBaseline)) {
        return false;
    }
    if (DRAWL_STOPS("no shopkeeper seen yet", state.shopScanArmed) ||
        !DRAWL_NEEDS("player not `on_screen`", isEntityOnScreen(tick.playerPed))) {
        return false;
    }
    return DRAWL_AT_LEAST("`game_random` draw", state.clothingDraw, kClothingMinDraw);
}

void speakClothingLine(PurchaseState& state) {
    state.clothingStamp = gameTimer();
    state.clothingArmed = false;
    speak(registry::said(kBlock, "PLAYER_PURCHASED_CLOTHING"));
    state.shopLineCount = 1;
}

// The rest runs out on the clock alone, not only on a further purchase: a purchase needs the
// money below a baseline that only a fresh scan renews, so waiting for one could keep the
// line quiet for good once the player's money has grown.
void rearmAfterRest(PurchaseState& state) {
    if (state.clothingArmed) return;
    if (!hasElapsed(gameTimer(), state.clothingStamp, kClothingRestMs)) return;
    state.clothingArmed = true;
    state.shopScanArmed = true;
}

}  // namespace

void clothingPurchaseLine(PurchaseState& state) {
    if (state.shopScanArmed) scanForClothingCounter(state);
    if (clothesBought(state) &&
        DRAWL_NEEDS("rest until game timer {u}", state.clothingArmed, addMs(state.clothingStamp, kClothingRestMs))) {
        speakClothingLine(state);
    }
    rearmAfterRest(state);
    // A low draw keeps looking, so the next match draws again.
    if (state.clothingDraw < kClothingMinDraw) state.shopScanArmed = true;
}
