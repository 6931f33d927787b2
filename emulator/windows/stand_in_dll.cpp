// The stand-in as ScriptHookRDR2.dll: besides the host's eight functions (exported under
// their decorated names, see ScriptHookRDR2.def) it exports the runs of stand_in_exports.h.
// Nothing may escape into drawl-sim.exe as an exception: a failure is the result's error.
#include <exception>
#include <string>
#include <type_traits>

#include "emulator/windows/load_cycles.h"
#include "emulator/windows/stand_in_exports.h"
#include "emulator/windows/windows_platform.h"

extern "C" void drawlRunStage(const char* pluginPath, const sim::Stage& stage, const sim::RunOptions& options,
                              sim::RunResult& result);
extern "C" int drawlCheckEntry(const char* pluginPath);
extern "C" int drawlCheckLoadCycles(const char* pluginPath, const sim::Stage& stage, int cycles, int settledCycle);
// drawl-sim.exe calls them through these types.
static_assert(std::is_same_v<decltype(&drawlRunStage), sim::RunStageExport>);
static_assert(std::is_same_v<decltype(&drawlCheckEntry), sim::CheckEntryExport>);
static_assert(std::is_same_v<decltype(&drawlCheckLoadCycles), sim::CheckLoadCyclesExport>);

extern "C" void drawlRunStage(const char* pluginPath, const sim::Stage& stage, const sim::RunOptions& options,
                              sim::RunResult& result) {
    try {
        sim::WindowsPlatform platform(pluginPath);
        result = platform.run(stage, options);
    } catch (const std::exception& e) {
        result.error = std::string("the stand-in failed: ") + e.what();
    }
}

extern "C" int drawlCheckEntry(const char* pluginPath) { return sim::checkEntry(pluginPath); }

extern "C" int drawlCheckLoadCycles(const char* pluginPath, const sim::Stage& stage, int cycles, int settledCycle) {
    return sim::checkLoadCycles(pluginPath, stage, cycles, settledCycle);
}
