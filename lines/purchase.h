#pragma once

#include <cstdint>

// Shared by the clothing and the shelf triggers, which run one straight after the other.
struct PurchaseState {
    bool shopScanArmed = true;
    int32_t clothingDraw = 0;
    int32_t cashBaseline = 0;
    bool clothingArmed = true;
    int32_t clothingStamp = 0;
    int32_t shopLineCount = 0;
    bool shelfDrawArmed = true;
    int32_t shelfDraw = 0;
};

// Buying clothes.
void clothingPurchaseLine(PurchaseState& state);
// Buying off the shelf, and the thanks on leaving.
void shelfPurchaseLines(PurchaseState& state);
