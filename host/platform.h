// What the plug-in takes from the operating system and the C runtime.
#pragma once

#include <cstdint>

// Milliseconds since the machine started; wraps after about 49.7 days.
uint32_t systemTickCount();

// The C runtime's rand(): 0..32767, never seeded by the plug-in.
int32_t runtimeRand();
