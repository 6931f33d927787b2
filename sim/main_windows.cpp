// drawl-sim.exe: loads the stand-in host, ScriptHookRDR2.dll, from beside this program and
// lets it host drawl.asi the way the game's script host does.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using DrawlSimMain = int (*)(const char* pluginPath, int argc, char** argv);

std::string programDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path, length);
    return directory.substr(0, directory.find_last_of("\\/") + 1);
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
        else args.push_back(argv[i]);
    }
    if (args.size() >= 2 && (std::strcmp(args[1], "--help") == 0 || std::strcmp(args[1], "-h") == 0)) {
        std::printf("drawl-sim.exe [--plugin PATH] run|check-entry|check-load-cycles ...: hosts PATH (drawl.asi beside\n"
                    "this program by default) in the stand-in ScriptHookRDR2.dll, finding its cells through the\n"
                    "symbol map the build writes beside it, PATH.map; check-entry tests its DLL entry,\n"
                    "check-load-cycles FILE loads, runs FILE and frees it 100 times in one process.\n\n");
        std::fflush(stdout);
    }

    const std::string hostPath = directory + "ScriptHookRDR2.dll";
    const HMODULE host = LoadLibraryA(hostPath.c_str());
    const auto runner =
        host ? reinterpret_cast<DrawlSimMain>(reinterpret_cast<void*>(GetProcAddress(host, "drawlSimMain"))) : nullptr;
    if (!runner) {
        std::fprintf(stderr, "drawl-sim: cannot load the stand-in host %s (error %lu)\n", hostPath.c_str(), GetLastError());
        return 2;
    }
    return runner(plugin.c_str(), static_cast<int>(args.size()), args.data());
}
