// The stand-in as ScriptHookRDR2.dll: besides the host's eight functions (exported under
// their decorated names, see ScriptHookRDR2.def) it exports the runner for drawl-sim.exe.
#include <cstdio>
#include <exception>
#include <string>

#include "emulator/runner.h"
#include "emulator/scenario.h"
#include "emulator/windows/load_cycles.h"
#include "emulator/windows/windows_platform.h"

extern "C" int drawlSimMain(const char* pluginPath, int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "check-entry") return sim::checkEntry(pluginPath);
    if (argc == 3 && std::string(argv[1]) == "check-load-cycles") {
        constexpr int kCycles = 100;
        constexpr int kSettledCycle = 10;
        try {
            return sim::checkLoadCycles(pluginPath, sim::loadScenarioFile(argv[2]), kCycles, kSettledCycle);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "drawl-sim: %s: %s\n", argv[2], e.what());
            return 2;
        }
    }
    sim::WindowsPlatform platform(pluginPath);
    return sim::runnerMain(argc, argv, platform);
}
