// Reading and adjusting a loaded PE image: what the Windows stand-in needs to host
// drawl.asi as the game does, and to redirect its clock and random source.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sim::pe {

// Points the module's import of `function` from `dll` at `replacement`. False when the
// module does not import it by name.
bool redirectImport(HMODULE module, const char* dll, const char* function, const void* replacement);

// The image's own entry point, as its optional header gives it.
using DllEntry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
DllEntry headerEntryPoint(HMODULE module);
uint32_t imageSize(HMODULE module);

// The loader's record of where it calls the module's entry: replaced to watch the
// notifications the operating system sends, and put back afterwards.
DllEntry* loaderEntrySlot(HMODULE module);

}  // namespace sim::pe
