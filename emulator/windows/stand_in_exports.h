// What the stand-in ScriptHookRDR2.dll exports besides the script host's eight functions:
// the runs drawl-sim.exe hosts drawl.asi with. The program and the DLL are built by one
// compiler with one runtime, so they hand each other the stand-in's own types.
#pragma once

#include "emulator/run_loop.h"

namespace sim {

// Runs `stage` once, from a fresh LoadLibrary of the plug-in to its FreeLibrary.
using RunStageExport = void (*)(const char* pluginPath, const Stage& stage, const RunOptions& options,
                                RunResult& result);
// Checks the plug-in's DLL entry for every notification; 0 when all hold.
using CheckEntryExport = int (*)(const char* pluginPath);
// Runs `stage` `cycles` times from load to unload and compares what the process holds.
using CheckLoadCyclesExport = int (*)(const char* pluginPath, const Stage& stage, int cycles, int settledCycle);

}  // namespace sim
