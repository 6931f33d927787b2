// How the stand-in reaches the plug-in it hosts. The Linux runner links the plug-in in and
// calls its entry function; the Windows runner loads drawl.asi with LoadLibrary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/scripthook.h"

namespace sim {

// Cells of the plug-in's static storage that a trace names instead of printing addresses,
// so identical runs give identical traces.
constexpr size_t kSpeechRecordBytes = 64;

struct NamedCells {
    std::string name;
    const void* address = nullptr;
    size_t count = 1;  // more than one for an array, named "name[i]"
    size_t bytes = 0;  // of one cell
};

class PluginLoader {
public:
    virtual ~PluginLoader() = default;

    // Loads the plug-in afresh (its entry then sees reason 1). False with a message when
    // the plug-in cannot be loaded.
    virtual bool load(std::string& error) = 0;
    // Unloads it (its entry then sees reason 0).
    virtual void unload() = 0;
    // The module handle the plug-in must register its script with.
    virtual ScriptModule module() const = 0;
    // Addresses of the plug-in's two speech records, so requests can say which they used.
    virtual const void* mainSpeechRecord() const = 0;
    virtual const void* secondSpeechRecord() const = 0;
    // The speech records, the weapon cells and the aim target, once loaded.
    virtual std::vector<NamedCells> namedCells() const = 0;
};

// Runs the plug-in's script on a stack of its own: a fiber on Windows, a ucontext on Linux.
class ScriptContext {
public:
    virtual ~ScriptContext() = default;
    // Prepares the script to run `function` at the first resume.
    virtual void start(ScriptFunction function) = 0;
    // Runs the script until it hands control back.
    virtual void resume() = 0;
    // Called on the script's stack: hands control back to the host.
    virtual void yieldToHost() = 0;
    // True once the script function has returned (the plug-in's loop must never end).
    virtual bool finished() const = 0;
};

}  // namespace sim
