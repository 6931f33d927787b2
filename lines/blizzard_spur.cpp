#include "lines/blizzard_spur.h"

// Not built yet.
void blizzardSpurLine() {}
