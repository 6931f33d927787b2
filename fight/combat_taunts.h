#pragma once

// Taunts the enemies or the law in bursts with random pauses.
void tauntFoes();
// Lengthens a taunt pause by 5 to 34 seconds.
void extendTauntDeadline();
