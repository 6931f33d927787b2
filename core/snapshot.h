#pragma once

// Block 1: reads the world once for the whole tick and clears expired cooldown gates.
void takeTickSnapshot();

// Block 2: multipleEnemies is true when at least two living human peds within 100 m, neither
// players nor companions, are in combat.
void runHostileCensus();
