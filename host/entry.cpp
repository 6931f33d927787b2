#include "host/entry.h"

#include "core/script_main.h"

#if DRAWL_RECORD
#include "recorder/recorder.h"
#endif

namespace {
constexpr uint32_t kProcessDetach = 0;
constexpr uint32_t kProcessAttach = 1;
}  // namespace

int32_t pluginEntry(ScriptModule module, uint32_t reason) {
    if (reason == kProcessAttach) scriptRegister(module, scriptMain);
    if (reason == kProcessDetach) {
#if DRAWL_RECORD
        recorder::moduleUnloads();
#endif
        scriptUnregister(module);
    }
    return 1;
}

#if defined(_WIN32)
#include <windows.h>

#if DRAWL_RECORD
// The C++ runtime inside the recording build mallocs, as the module loads, a reserve for the
// exceptions thrown when memory runs out (73 KiB), and never frees it: every reload of the
// scripts would leave one behind. Freed once the module's code has run for the last time; at
// the process's exit it goes with the process.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    // A detach with `reserved` set is the process's exit; without, an unload.
    const bool detaching = reason == DLL_PROCESS_DETACH;
    if (detaching && reserved) recorder::processEnds();
    const BOOL result = pluginEntry(module, reason);
    if (detaching && !reserved) __gnu_cxx::__freeres();
    return result;
}
#else
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    return pluginEntry(module, reason);
}
#endif
#else
// The Linux build's equivalent of DllMain, called by the stand-in host on load and unload.
extern "C" int32_t drawlEntry(ScriptModule module, uint32_t reason) {
    return pluginEntry(module, reason);
}
#endif
