// On Linux the stand-in plays the operating system: the plug-in's GetTickCount and the C
// runtime's rand() come from the simulation, so both builds draw the same numbers.
#include <cstdint>

#include "emulator/host_functions.h"

extern "C" uint32_t GetTickCount() { return sim::simulatedTickCount(); }
extern "C" int rand() noexcept { return sim::simulatedRand(); }
