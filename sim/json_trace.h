// A run's trace as JSON Lines: one object per game-function call and per speech request,
// written to the file while the run goes on, so a long run's trace never sits in memory.
// Pointers are shown as what they point at (a speech record, a weapon cell, a buffer on the
// plug-in's stack), never as addresses, so identical runs give identical traces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "emulator/natives.h"
#include "emulator/plugin_loader.h"
#include "emulator/run_observer.h"

namespace sim {

struct Scenario;
struct World;
struct SpeechEvent;
struct RunResult;
class StandIn;

// The game time kept, in ms since the run began, both ends included.
struct TraceWindow {
    uint32_t fromMs = 0;
    uint32_t toMs = UINT32_MAX;
    bool contains(uint64_t atMs) const { return atMs >= fromMs && atMs <= toMs; }
};

// What a pointer argument shows: the plug-in's cells by name, a buffer on its stack (above
// `stackMark`, a local of the stand-in's frame), and, when answers are shown, what the game
// wrote there.
enum class Answers { shown, hidden };
// What the trace writes beside a value where it knows it: a ped's or vehicle's scenario id
// beside its handle, and a group's, model's, weapon's or control's name beside its hash.
struct ValueNames {
    const World* world = nullptr;
    const std::map<uint32_t, std::string>* hashes = nullptr;
};

struct PointerContext {
    const std::vector<NamedCells>& cells;
    const void* stackMark;
    Answers answers;
    ValueNames names = {};  // none: every value bare, as the asking-order pin holds them
};

// A call's arguments as a JSON array, in the game's types: hashes as "0x..." texts, floats as
// numbers (NaN as null), texts as {"text":...}, pointers as what they point at; with names,
// a named hash as {"hash":"0x...","name":...} and a known entity as {"handle":..,"id":...}.
void appendArguments(std::string& out, const GameFunction& function, const NativeArgs& args, const PointerContext& context);

// What the trace names: the hashes the scenario and the plug-in know by name, and whether
// the build says which block of the tick made each call (the Linux build's hooks).
struct TraceNaming {
    std::map<uint32_t, std::string> hashes;
    bool blocks = false;
};

// Attached to the stand-in as an observer of every answered call and wait.
class JsonTrace : public RunObserver {
public:
    JsonTrace(std::FILE* out, TraceWindow window, TraceNaming naming = {});
    ~JsonTrace();
    JsonTrace(const JsonTrace&) = delete;
    JsonTrace& operator=(const JsonTrace&) = delete;

    // Called on the script's stack, right after the stand-in answered the call.
    void call(const StandIn& host, const GameFunction& function, const NativeArgs& args, const uint64_t* results);
    void speech(const SpeechEvent& event);
    void callAnswered(const StandIn& host, const NativeDef& def, const NativeArgs& args, const uint64_t* answer,
                      std::span<const SpeechEvent> saidByIt) override;
    void hostFunctionCalled(const StandIn& host, const char* function, int64_t value) override;
    void runStarted(const StandIn& host, const PluginLoader& loader) override;
    std::string frameEnded(const StandIn& host) override;
    std::string runEnded(const StandIn& host, RunResult& result) override;
    // Hands what is written so far to the file: at the end of every frame, so a crash of
    // the plug-in loses at most the frame it happened in. False once a write has failed.
    bool flush();
    const std::string& writeError() const { return writeError_; }

private:
    void appendBlock(int32_t number);

    std::FILE* out_;
    TraceWindow window_;
    TraceNaming naming_;
    std::vector<NamedCells> cells_;
    std::string buffer_;
    std::string writeError_;  // the first write's failure, empty while all went through
};

// The records the runner writes around each run, whatever the window.
void writeTraceRunStart(std::FILE* out, const Scenario& scenario);
void writeTraceRunEnd(std::FILE* out, const RunResult& result);

}  // namespace sim
