// The stand-in as ScriptHookRDR2.dll: besides the host's eight functions (exported under
// their decorated names, see ScriptHookRDR2.def) it exports the runner for drawl-sim.exe.
#include <string>

#include "emulator/runner.h"
#include "emulator/windows/windows_platform.h"

extern "C" int drawlSimMain(const char* pluginPath, int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "check-entry") return sim::checkEntry(pluginPath);
    sim::WindowsPlatform platform(pluginPath);
    return sim::runnerMain(argc, argv, platform);
}
