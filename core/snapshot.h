#pragma once

// Reads the world once for the whole tick and clears expired cooldown gates.
void takeTickSnapshot();

// MultipleEnemies is true when at least two living human peds within 100 m, neither
// players nor companions, are in combat.
void runHostileCensus();
