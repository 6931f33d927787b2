// drawl.asi as a loaded module, its cells found through the symbol map the build writes
// beside it (PATH.map), and its script on a fiber of its own.
#pragma once

#include <windows.h>

#include <string>

#include "emulator/plugin_loader.h"
#include "emulator/windows/symbol_map.h"

namespace sim {

// The cell and record addresses are worked out from the module's base during load, so they point
// into the mapped image and must not be read once unload has freed it.
class DllPluginLoader : public PluginLoader {
public:
    explicit DllPluginLoader(std::string path) : path_(std::move(path)) {}
    ~DllPluginLoader() override;

    bool load(std::string& error) override;
    void unload() override;
    ScriptModule module() const override { return module_; }
    const void* mainSpeechRecord() const override { return mainRecord_; }
    const void* secondSpeechRecord() const override { return secondRecord_; }
    std::vector<NamedCells> namedCells() const override { return cells_; }

private:
    bool placeNamedCells(const SymbolMap& symbols, std::string& error);
    const void* cellAddress(const std::string& name) const;
    bool redirectClockAndRandom(std::string& error);

    std::string path_;
    HMODULE module_ = nullptr;
    // Tells whether the library is still held. module_ keeps its value after unload, so this flag
    // is what stops the destructor from freeing the library a second time.
    bool loaded_ = false;
    const void* mainRecord_ = nullptr;
    const void* secondRecord_ = nullptr;
    std::vector<NamedCells> cells_;
};

// start has to come before resume, because it creates the script's fiber and notes the host's.
// From then on the two take turns: resume runs the script until yieldToHost switches back.
class FiberScript : public ScriptContext {
public:
    FiberScript() = default;
    ~FiberScript() override;
    // A copy would delete the same fiber twice, and fiberMain holds this object's address.
    FiberScript(const FiberScript&) = delete;
    FiberScript& operator=(const FiberScript&) = delete;

    void start(ScriptFunction function) override;
    void resume() override { SwitchToFiber(script_); }
    void yieldToHost() override { SwitchToFiber(host_); }
    bool finished() const override { return finished_; }

private:
    static constexpr SIZE_T kStackBytes = 1 << 20;
    static void WINAPI fiberMain(void* self);
    static void* hostFiber();

    ScriptFunction function_ = nullptr;
    void* script_ = nullptr;
    void* host_ = nullptr;
    bool finished_ = false;
};

}  // namespace sim
