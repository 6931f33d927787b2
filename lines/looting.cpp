#include "lines/looting.h"

// Not built yet.
void lootingLines(LootingState&) {}
