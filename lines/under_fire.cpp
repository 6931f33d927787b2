#include "lines/under_fire.h"

// Not built yet.
void underFireLines(UnderFireState&) {}
