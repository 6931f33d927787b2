// The script host's eight functions, as the plug-in sees them.
//
// On Windows they are imported from ScriptHookRDR2.dll; our import library maps these
// plain C names onto the host's decorated C++ export names (host/scripthook.def).
// On Linux the stand-in host defines them.
#pragma once

#include <cstdint>

using ScriptModule = void*;  // the plug-in's own module handle (HINSTANCE on Windows)
using ScriptFunction = void (*)();

extern "C" {
void scriptRegister(ScriptModule module, ScriptFunction function);
void scriptUnregister(ScriptModule module);
void scriptWait(uint32_t milliseconds);
void nativeInit(uint64_t hash);
void nativePush64(uint64_t value);
uint64_t* nativeCall();
uint64_t* getGlobalPtr(int32_t index);
int32_t worldGetAllPeds(int32_t* peds, int32_t capacity);
}
