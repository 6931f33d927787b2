#pragma once

// Block 3: spurring a slow mount in a blizzard, no hostile near, out of combat.
void blizzardSpurLine();
