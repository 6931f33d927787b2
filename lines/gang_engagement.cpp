#include "lines/gang_engagement.h"

// Not built yet.
void gangEngagementLine(GangEngagementState&) {}
