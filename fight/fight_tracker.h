#pragma once

// Recomputes the fight state from this tick's world.
void trackFight();
// Moves the fight-second deadline on by a second and eases the cover pressure count.
void advanceFightSecond();
