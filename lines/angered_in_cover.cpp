#include "lines/angered_in_cover.h"

// Not built yet.
void angeredInCoverLine(AngeredState&) {}
