/*
 * Speaks a line when the spur control is pressed during a long fight, one for a moving vehicle and
 * another for a slow or standing one. An accepted press first closes a shared cooldown gate for
 * the tick, then the fight and vehicle tests decide whether anything is said. Only the moving
 * lines go on to replace that short closing with a randomly drawn pause, which extendWagonDeadline
 * adds to the deadline already in the gate.
 */
#include "lines/wagon_spur.h"

#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "host/natives.h"
#include "host/platform.h"

namespace {

constexpr const registry::Block& kBlock = registry::block("wagon_spur");
constexpr registry::SaidLine kHorseWagonLine = registry::said(kBlock, "SPURS_HORSE_WAGON", registry::onSecond);
constexpr const registry::Rest& kPause = registry::rest(kBlock, "wagon_pause");

constexpr Hash kSpurControl = 0xE99D2B05;  // INPUT_VEH_DRAFT_ACCELERATE
constexpr int32_t kKeyboardPad = 0;
constexpr int32_t kSecondPad = 2;
constexpr int32_t kMinFightSeconds = 10;
constexpr float kMovingSpeedMps = 5.0f;
constexpr int32_t kPauseStepMs = 1000;  // whole seconds
// The + 1 counts both ends: a longest pause of 9000 ms gives 9000 / 1000 + 1 = 10 steps, so the
// remainder in extendWagonDeadline runs from 0 to 9.
constexpr int32_t kPauseSteps = (kPause.mostMs - kPause.leastMs) / kPauseStepMs + 1;
static_assert(kPause.leastMs == 0, "the pause is a whole number of seconds from 0");

// Either pad counts; a closed gate asks the second pad all the same.
bool spurPressedWithGateOpen() {
    if (isControlPressed(kKeyboardPad, kSpurControl) && !gates.wagonCooldown.set) return true;
    return isControlPressed(kSecondPad, kSpurControl) && !gates.wagonCooldown.set;
}

bool inLongFightOffRails() {
    if (!DRAWL_NEEDS("player not `in_combat` [inCombat]", fight.inCombat)) return false;
    const Ped player = tick.playerPed;
    return !DRAWL_STOPS("player `in_boat`", isPedInAnyBoat(player)) &&
           !DRAWL_STOPS("player `in_train`", isPedInAnyTrain(player)) &&
           DRAWL_AT_LEAST("fight seconds [fightSeconds]", fight.fightSeconds, kMinFightSeconds);
}

void speakMovingLines() {
    speak(registry::said(kBlock, "SPURS_WAGON_WHILE_MOVING_URGENT"));
    DRAWL_PATH(kHorseWagonLine.name);
    if (DRAWL_NEEDS("player's `model` not player_three", isPedModel(tick.playerPed, kModelJohn))) {
        speak(kHorseWagonLine);
    }
    // The deadline must be the present tick count before extendWagonDeadline runs, since that only
    // adds to what it finds; a draw of 0 leaves it at this moment.
    gates.wagonCooldown.deadline = static_cast<int32_t>(systemTickCount());
    extendWagonDeadline();
}

}  // namespace

void extendWagonDeadline() {
    const int32_t pauseMs = (runtimeRand() % kPauseSteps) * kPauseStepMs;
    gates.wagonCooldown.deadline = addMs(gates.wagonCooldown.deadline, pauseMs);
}

void wagonSpurLines() {
    if (!DRAWL_NEEDS(gates.wagonCooldown.set ? "pause until tick count {u}" : "spur not `pressed` on pad 0 or 2",
                     spurPressedWithGateOpen(), gates.wagonCooldown.deadline)) {
        return;
    }
    // Closed for this tick only unless the moving line below draws a real pause.
    gates.wagonCooldown.setForThisTick(tick.tickNow);
    const Vehicle vehicle = vehiclePedIsUsing(tick.playerPed);
    if (!inLongFightOffRails()) return;
    // Exactly 5 m/s still gets the line for starting from a stop.
    if (entitySpeed(vehicle) > kMovingSpeedMps) {
        speakMovingLines();
    } else {
        speak(registry::said(kBlock, "SPURS_WAGON_FROM_STOP_URGENT"));
    }
}
