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

// Where each cell a trace names lies in the DLL: `offset` bytes into the global `symbol`, as
// the symbol map beside the DLL places it. A cell moved into another record needs only its
// line here changed.
struct CellPlace {
    const char* cell;
    const char* symbol;
    size_t offset;
    size_t count;
    size_t bytes;
};
constexpr CellPlace kCellPlaces[] = {
    {"speechRequest", "speechRequest", 0, 1, kSpeechRecordBytes},
    {"secondRequest", "secondRequest", 0, 1, kSpeechRecordBytes},
    {"weaponSlots", "tick", offsetof(TickSnapshot, weaponSlots), kWeaponSlotCount, sizeof(int32_t)},
    {"aimTarget", "aim", offsetof(AimState, aimTarget), 1, sizeof(Entity)},
};

}  // namespace

DllPluginLoader::~DllPluginLoader() { unload(); }

// The map is read first: without it the module is not loaded at all.
bool DllPluginLoader::load(std::string& error) {
    SymbolMap symbols;
    if (!symbols.read(path_ + ".map", error)) return false;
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
    if (placeNamedCells(symbols, error) && redirectClockAndRandom(error)) return true;
    unload();
    return false;
}

// The handle is kept: the runner checks that the same one was unregistered.
void DllPluginLoader::unload() {
    if (loaded_) FreeLibrary(module_);
    loaded_ = false;
}

bool DllPluginLoader::placeNamedCells(const SymbolMap& symbols, std::string& error) {
    cells_.clear();
    for (const CellPlace& place : kCellPlaces) {
        uint32_t rva = 0;
        if (!symbols.rva(place.symbol, rva, error)) return false;
        if (uint64_t{rva} + place.offset + place.count * place.bytes > pe::imageSize(module_)) {
            error = std::string("the cell ") + place.cell + " (" + place.symbol + " in " + symbols.path() +
                    ") lies outside " + path_ + "'s image";
            return false;
        }
        cells_.push_back({place.cell, reinterpret_cast<const char*>(module_) + rva + place.offset, place.count, place.bytes});
    }
    mainRecord_ = cellAddress("speechRequest");
    secondRecord_ = cellAddress("secondRequest");
    return true;
}

const void* DllPluginLoader::cellAddress(const std::string& name) const {
    for (const NamedCells& cells : cells_) {
        if (cells.name == name) return cells.address;
    }
    return nullptr;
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
