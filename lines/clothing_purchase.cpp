#include "lines/purchase.h"

// Not built yet.
void clothingPurchaseLine(PurchaseState&) {}
