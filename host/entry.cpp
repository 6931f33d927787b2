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
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved) recorder::processEnds();
    return pluginEntry(module, reason);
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
