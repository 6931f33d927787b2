// The copy of the plug-in linked into the fuzz programs, started afresh for each run.
#pragma once

#include "fuzz/fuzz_host.h"

namespace fuzz {

const PluginUnderTest& linkedPlugin();

// Keeps the image of the plug-in's static state and checks that the block holds it; once,
// before any run.
void prepareLinkedPlugin();

}  // namespace fuzz
