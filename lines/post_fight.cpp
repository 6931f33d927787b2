#include "lines/post_fight.h"

// Not built yet.
void postFightLines(PostFightState&) {}
