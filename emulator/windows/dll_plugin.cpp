#include "emulator/windows/dll_plugin.h"

#include <cstddef>

#include "core/shared_state.h"
#include "emulator/host_functions.h"
#include "emulator/windows/pe_image.h"

namespace sim {

namespace {

// What the plug-in's clock and random source become while it is hosted here.
DWORD WINAPI simulatedGetTickCount() { return simulatedTickCount(); }
int __cdecl simulatedCrtRand() { return simulatedRand(); }

}  // namespace

DllPluginLoader::~DllPluginLoader() { unload(); }

bool DllPluginLoader::load(std::string& error) {
    // A module still mapped from an earlier run would carry that run's state into this one.
    if (GetModuleHandleA(path_.c_str())) {
        error = path_ + " is still loaded from an earlier run";
        return false;
    }
    module_ = LoadLibraryA(path_.c_str());
    loaded_ = module_ != nullptr;
    if (!loaded_) {
        error = "LoadLibrary(" + path_ + ") failed with error " + std::to_string(GetLastError());
        return false;
    }
    return locateSpeechRecords(error) && locateNamedCells(error) && redirectClockAndRandom(error);
}

// The handle is kept: the runner checks that the same one was unregistered.
void DllPluginLoader::unload() {
    if (loaded_) FreeLibrary(module_);
    loaded_ = false;
}

const void* DllPluginLoader::symbolAddress(const char* name, std::string& error) const {
    const uint32_t rva = pe::symbolRva(path_, name, error);
    if (!rva) return nullptr;
    if (rva >= pe::imageSize(module_)) {
        error = std::string("the symbol ") + name + " lies outside " + path_ + "'s image";
        return nullptr;
    }
    return reinterpret_cast<const char*>(module_) + rva;
}

bool DllPluginLoader::locateSpeechRecords(std::string& error) {
    mainRecord_ = symbolAddress("speechRequest", error);
    secondRecord_ = mainRecord_ ? symbolAddress("secondRequest", error) : nullptr;
    return secondRecord_ != nullptr;
}

bool DllPluginLoader::locateNamedCells(std::string& error) {
    const auto* snapshot = static_cast<const char*>(symbolAddress("tick", error));
    const auto* aim = snapshot ? static_cast<const char*>(symbolAddress("aim", error)) : nullptr;
    if (!aim) return false;
    cells_ = {{"speechRequest", mainRecord_, 1, kSpeechRecordBytes},
              {"secondRequest", secondRecord_, 1, kSpeechRecordBytes},
              {"weaponSlots", snapshot + offsetof(TickSnapshot, weaponSlots), kWeaponSlotCount, sizeof(int32_t)},
              {"aimTarget", aim + offsetof(AimState, aimTarget), 1, sizeof(Entity)}};
    return true;
}

bool DllPluginLoader::redirectClockAndRandom(std::string& error) {
    if (!pe::redirectImport(module_, "KERNEL32.dll", "GetTickCount", reinterpret_cast<const void*>(&simulatedGetTickCount))) {
        error = path_ + " does not import GetTickCount from KERNEL32.dll";
        return false;
    }
    if (!pe::redirectImport(module_, "msvcrt.dll", "rand", reinterpret_cast<const void*>(&simulatedCrtRand))) {
        error = path_ + " does not import rand from msvcrt.dll";
        return false;
    }
    return true;
}

FiberScript::~FiberScript() {
    if (script_) DeleteFiber(script_);
}

// The runner's thread becomes a fiber once and stays one, so runs can follow each other.
void* FiberScript::hostFiber() {
    static void* const fiber = ConvertThreadToFiber(nullptr);
    return fiber;
}

void FiberScript::start(ScriptFunction function) {
    function_ = function;
    host_ = hostFiber();
    script_ = CreateFiber(kStackBytes, &FiberScript::fiberMain, this);
}

void WINAPI FiberScript::fiberMain(void* self) {
    auto* script = static_cast<FiberScript*>(self);
    script->function_();
    script->finished_ = true;
    // A fiber must never return: its thread would end with it.
    for (;;) script->yieldToHost();
}

}  // namespace sim
