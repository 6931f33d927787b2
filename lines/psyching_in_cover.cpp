#include "lines/psyching_in_cover.h"

// Not built yet.
void psychingInCoverLine(PsychingState&) {}
