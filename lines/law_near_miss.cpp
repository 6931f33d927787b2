#include "lines/law_near_miss.h"

// Not built yet.
void lawNearMissLines(LawNearMissState&) {}
