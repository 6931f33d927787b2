#include "lines/pinned_in_cover.h"

// Not built yet.
void pinnedInCoverLine(PinnedState&) {}
