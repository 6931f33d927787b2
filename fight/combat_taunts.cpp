#include "fight/combat_taunts.h"

// Not built yet: the combat taunts.
void tauntFoes() {}
void extendTauntDeadline() {}
