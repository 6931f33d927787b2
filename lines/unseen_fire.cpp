#include "lines/unseen_fire.h"

// Not built yet.
void unseenFireLine(UnseenFireState&) {}
