// drawl-sim.exe: the tools and the scenario format, with the stand-in host loaded as
// ScriptHookRDR2.dll from beside this program; the DLL hosts drawl.asi the way the game's
// script host does.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "emulator/windows/stand_in_exports.h"
#include "scenario/scenario.h"
#include "sim/runner.h"

namespace {

// The stand-in DLL's runs, found by name.
struct StandInDll {
    sim::RunStageExport runStage = nullptr;
    sim::CheckEntryExport checkEntry = nullptr;
    sim::CheckLoadCyclesExport checkLoadCycles = nullptr;
    bool complete() const { return runStage && checkEntry && checkLoadCycles; }
};

template <typename Function>
Function exported(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Each run loads drawl.asi afresh inside the stand-in DLL.
class StandInDllPlatform : public sim::Platform {
public:
    StandInDllPlatform(sim::RunStageExport runStage, std::string pluginPath)
        : runStage_(runStage), pluginPath_(std::move(pluginPath)) {}
    sim::RunResult run(const sim::Stage& stage, const sim::RunOptions& options) override {
        sim::RunResult result;
        runStage_(pluginPath_.c_str(), stage, options, result);
        return result;
    }

private:
    sim::RunStageExport runStage_;
    std::string pluginPath_;
};

int checkLoadCycles(const StandInDll& dll, const std::string& plugin, const char* scenarioFile) {
    constexpr int kCycles = 100;
    constexpr int kSettledCycle = 10;
    try {
        return dll.checkLoadCycles(plugin.c_str(), sim::loadScenarioFile(scenarioFile), kCycles, kSettledCycle);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drawl-sim: %s: %s\n", scenarioFile, e.what());
        return 2;
    }
}

std::string programDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path, length);
    return directory.substr(0, directory.find_last_of("\\/") + 1);
}

// A second plug-in the game loaded, present in the process but never run.
void mapBeside(const char* path) {
    if (!LoadLibraryExA(path, nullptr, DONT_RESOLVE_DLL_REFERENCES)) {
        std::fprintf(stderr, "drawl-sim: cannot map %s beside the plug-in (error %lu)\n", path, GetLastError());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The timeline must be byte for byte the Linux runner's: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A crash of the plug-in ends the run instead of waiting on an error box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    const std::string directory = programDirectory();
    std::string plugin = directory + "drawl.asi";
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) plugin = argv[++i];
        else if (std::strcmp(argv[i], "--beside") == 0 && i + 1 < argc) mapBeside(argv[++i]);
        else args.push_back(argv[i]);
    }
    if (args.size() >= 2 && (std::strcmp(args[1], "--help") == 0 || std::strcmp(args[1], "-h") == 0)) {
        std::printf("drawl-sim.exe [--plugin PATH] [--beside DLL] run|check-entry|check-load-cycles ...: hosts PATH\n"
                    "(drawl.asi beside this program by default) in the stand-in ScriptHookRDR2.dll, finding its cells\n"
                    "through the symbol map the build writes beside it, PATH.map; check-entry tests its DLL entry,\n"
                    "check-load-cycles FILE loads, runs FILE and frees it 100 times in one process. --beside maps DLL\n"
                    "into the process first without running it, as a second plug-in of the game's.\n\n");
        std::fflush(stdout);
    }

    const std::string hostPath = directory + "ScriptHookRDR2.dll";
    const HMODULE host = LoadLibraryA(hostPath.c_str());
    const StandInDll dll{exported<sim::RunStageExport>(host, "drawlRunStage"),
                         exported<sim::CheckEntryExport>(host, "drawlCheckEntry"),
                         exported<sim::CheckLoadCyclesExport>(host, "drawlCheckLoadCycles")};
    if (!dll.complete()) {
        std::fprintf(stderr, "drawl-sim: cannot load the stand-in host %s (error %lu)\n", hostPath.c_str(), GetLastError());
        return 2;
    }
    if (args.size() >= 2 && std::strcmp(args[1], "check-entry") == 0) return dll.checkEntry(plugin.c_str());
    if (args.size() == 3 && std::strcmp(args[1], "check-load-cycles") == 0) return checkLoadCycles(dll, plugin, args[2]);
    StandInDllPlatform platform(dll.runStage, plugin);
    return sim::runnerMain(static_cast<int>(args.size()), args.data(), platform);
}
