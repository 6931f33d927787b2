#include "lines/wagon_spur.h"

#include "core/explain.h"
#include "core/shared_state.h"
#include "core/speech.h"
#include "host/natives.h"
#include "host/platform.h"

namespace {

constexpr Hash kSpurControl = 0xE99D2B05;  // INPUT_VEH_DRAFT_ACCELERATE
constexpr int32_t kKeyboardPad = 0;
constexpr int32_t kSecondPad = 2;
constexpr int32_t kMinFightSeconds = 10;
constexpr float kMovingSpeedMps = 5.0f;
constexpr int32_t kPauseSteps = 10;  // 0 to 9 whole seconds
constexpr int32_t kPauseStepMs = 1000;

// Either pad counts; a closed gate asks the second pad all the same.
bool spurPressedWithGateOpen() {
    if (isControlPressed(kKeyboardPad, kSpurControl) && !wagonCooldown.set) return true;
    return isControlPressed(kSecondPad, kSpurControl) && !wagonCooldown.set;
}

bool inLongFightOffRails() {
    if (!DRAWL_NEEDS("player not in combat", inCombat)) return false;
    const Ped player = tick.playerPed;
    return !DRAWL_STOPS("player in a boat", isPedInAnyBoat(player)) &&
           !DRAWL_STOPS("player in a train", isPedInAnyTrain(player)) &&
           DRAWL_AT_LEAST("fight seconds", fightSeconds, kMinFightSeconds);
}

void speakMovingLines() {
    speak("SPURS_WAGON_WHILE_MOVING_URGENT");
    DRAWL_PATH("SPURS_HORSE_WAGON");
    if (DRAWL_NEEDS("player not of model player_three", isPedModel(tick.playerPed, kModelJohn))) {
        speak("SPURS_HORSE_WAGON", secondRequest);
    }
    wagonCooldown.deadline = static_cast<int32_t>(systemTickCount());
    extendWagonDeadline();
}

}  // namespace

void extendWagonDeadline() {
    const int32_t pauseMs = (runtimeRand() % kPauseSteps) * kPauseStepMs;
    wagonCooldown.deadline = addMs(wagonCooldown.deadline, pauseMs);
}

void wagonSpurLines() {
    if (!DRAWL_NEEDS(wagonCooldown.set ? "pause until tick count {u}" : "spur not pressed on pad 0 or 2",
                     spurPressedWithGateOpen(), wagonCooldown.deadline)) {
        return;
    }
    // Closed for this tick only unless the moving line below draws a real pause.
    wagonCooldown.setForThisTick(tickNow);
    const Vehicle vehicle = vehiclePedIsUsing(tick.playerPed);
    if (!inLongFightOffRails()) return;
    if (entitySpeed(vehicle) > kMovingSpeedMps) {
        speakMovingLines();
    } else {
        speak("SPURS_WAGON_FROM_STOP_URGENT");
    }
}
