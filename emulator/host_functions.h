// The operating system's tick count and the C runtime's rand(), as the stand-in simulates
// them: the Linux build defines GetTickCount and rand on top of these, the Windows runner
// points the plug-in's imports at them.
#pragma once

#include <cstdint>

namespace sim {

uint32_t simulatedTickCount();
int32_t simulatedRand();

}  // namespace sim
