#include "lines/wagon_spur.h"

// Not built yet.
void wagonSpurLines() {}
void extendWagonDeadline() {}
