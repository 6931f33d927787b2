#pragma once

// Spurring a slow mount in a blizzard, no hostile near, out of combat.
void blizzardSpurLine();
