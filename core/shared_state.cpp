/*
 * Defines the tick's shared records and resets them by assigning default-built values.
 */
#include "core/shared_state.h"

TickSnapshot tick;
FightState fight;
AimState aim;
CooldownGates gates;

void resetSharedState() {
    tick = TickSnapshot{};
    fight = FightState{};
    aim = AimState{};
    gates = CooldownGates{};
}
