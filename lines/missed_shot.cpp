#include "lines/missed_shot.h"

// Not built yet.
void missedShotLines(MissedShotState&) {}
