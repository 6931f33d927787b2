#pragma once

#include <string>

#include "emulator/stage.h"

namespace sim {

// Runs `stage` `cycles` times, each from a fresh LoadLibrary to FreeLibrary, and compares the
// process's next handle after cycle `settledCycle` with the one at the end, and its least
// private memory over ten cycles from `settledCycle` with that over the last ten; prints each
// finding, returns 0 when all hold and 1 otherwise.
int checkLoadCycles(const std::string& pluginPath, const Stage& stage, int cycles, int settledCycle);

}  // namespace sim
