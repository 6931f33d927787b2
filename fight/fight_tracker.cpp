#include "fight/fight_tracker.h"

// Not built yet: the fight tracker.
void trackFight() {}
void advanceFightSecond() {}
