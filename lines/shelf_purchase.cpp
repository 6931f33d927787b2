#include "lines/purchase.h"

// Not built yet.
void shelfPurchaseLines(PurchaseState&) {}
