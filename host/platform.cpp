/*
 * Reads the tick count and the C runtime's random number; a recording build also notes each value
 * with the recorder, so recorder and caller get the same one.
 */
#include "host/platform.h"

#include <cstdlib>

#if DRAWL_RECORD
#include "recorder/recorder.h"
#endif

#if defined(_WIN32)
#include <windows.h>
#else
// On Linux the stand-in host plays the operating system.
extern "C" uint32_t GetTickCount();
#endif

#if DRAWL_RECORD
uint32_t systemTickCount() {
    const uint32_t now = GetTickCount();
    recorder::noteTickCount(now);
    return now;
}

int32_t runtimeRand() {
    const int32_t value = std::rand();
    recorder::noteRand(value);
    return value;
}
#else
uint32_t systemTickCount() { return GetTickCount(); }

int32_t runtimeRand() { return std::rand(); }
#endif
