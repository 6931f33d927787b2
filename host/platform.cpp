#include "host/platform.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
uint32_t systemTickCount() { return GetTickCount(); }
#else
// On Linux the stand-in host plays the operating system.
extern "C" uint32_t GetTickCount();
uint32_t systemTickCount() { return GetTickCount(); }
#endif

int32_t runtimeRand() { return std::rand(); }
