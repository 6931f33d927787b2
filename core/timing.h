// Time comparisons in 32-bit wrap-around arithmetic: differences are taken unsigned and read
// signed, so no sum overflows and nothing misfires when a clock crosses 2^31 or 2^32.
#pragma once

#include <cstdint>

#include "host/natives.h"

// Signed distance from `since` to `now`, whatever the clocks' wrap.
inline int32_t elapsedMs(int32_t now, int32_t since) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

// "now is at least since + duration", without computing the sum.
inline bool hasElapsed(int32_t now, int32_t since, int32_t durationMs) {
    return elapsedMs(now, since) >= durationMs;
}

inline int32_t addMs(int32_t time, int32_t durationMs) {
    return static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(durationMs));
}

// A flag with a deadline in tick-count milliseconds; the snapshot clears the flag once the
// deadline is reached.
struct CooldownGate {
    bool set = false;
    int32_t deadline = 0;

    // Set without a new rest: the gate clears at the next tick whatever the clock, so a
    // deadline left days stale can never read as lying ahead.
    void setForThisTick(int32_t tickNow) {
        set = true;
        deadline = tickNow;
    }

    void expire(int32_t tickNow) {
        if (set && elapsedMs(tickNow, deadline) >= 0) set = false;
    }
};

// An armed flag with a game-timer stamp: the first qualifying step stamps, and a step at
// least the dwell later fires and re-arms.
struct DwellLatch {
    bool armed = true;
    int32_t stamp = 0;

    void stampIfArmed(int32_t gameNow) {
        if (armed) stamp = gameNow;
        armed = false;
    }

    // One step with dwell D: stamp if armed, disarm, then fire (and re-arm) once D has
    // passed since the stamp. The game timer is read afresh for the test.
    bool step(int32_t dwellMs) {
        stampIfArmed(gameTimer());
        if (!hasElapsed(gameTimer(), stamp, dwellMs)) return false;
        armed = true;
        return true;
    }
};
