#pragma once

#include <string>

#include "emulator/stage.h"

namespace sim {

// Runs `stage` `cycles` times, each from a fresh LoadLibrary to FreeLibrary, and compares
// the process's handles and private memory after cycle `settledCycle` with those at the
// end; prints each finding, returns 0 when all hold and 1 otherwise.
int checkLoadCycles(const std::string& pluginPath, const Stage& stage, int cycles, int settledCycle);

}  // namespace sim
