// The copies of the plug-in linked into the fuzz programs: as shipped, and without the frame
// cache. Each run starts one afresh.
#pragma once

#include <span>

#include "fuzz/fuzz_host.h"

namespace fuzz {

// The shipped build first.
std::span<const PluginUnderTest> linkedPlugins();

// Keeps the image of the plug-ins' static state and checks that the blocks hold it; once,
// before any run.
void prepareLinkedPlugins();

}  // namespace fuzz
