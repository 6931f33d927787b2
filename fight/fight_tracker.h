#pragma once

#include "host/natives.h"

// Foes of this group are never taunted as the law.
constexpr Hash kGroupFoeGroup = 0xCB2DC17A;

// Recomputes the fight state from this tick's world.
void trackFight();
// Moves the fight-second deadline on by a second and eases the cover pressure count.
void advanceFightSecond();
