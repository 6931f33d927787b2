#pragma once

// Urging a wagon's team on during a fight.
void wagonSpurLines();
// Lengthens the wagon pause by 0 to 9 whole seconds.
void extendWagonDeadline();
