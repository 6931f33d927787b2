// Runs a stage against a freshly loaded plug-in, frame by frame, the way the game's script
// host does: load, the script's ticks until the stage's time is up, unload. What watches the
// run (a trace, --why, the soak's checks) comes as observers; the stand-in knows none of them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "emulator/host_answers.h"
#include "emulator/plugin_loader.h"
#include "emulator/run_observer.h"
#include "emulator/stage.h"
#include "emulator/stand_in.h"

namespace sim {

// What stopped one block in one tick, as the explain hooks' observer found it. An empty stop:
// no test failed (the block asked for a line, or ran through without one). A block whose lines
// take ways of their own has a verdict for its common tests and one for each way it took.
struct BlockVerdict {
    uint64_t tick = 0;
    uint32_t offsetMs = 0;     // when the block began
    uint32_t tickStartMs = 0;  // when its tick began: earlier after a wait inside the tick
    int32_t block = 0;
    std::string path;     // the line (or `PREFIX*`) whose own tests these are; empty for the common ones
    std::string subject;  // the ped or pair of a scan that got furthest, by the stage's ids
    std::string stop;
    std::string follows;  // the shared value the stop read, whose owner's verdict says more
};

// A test the explain hooks made, in the asking order of its block's way: what the reference
// of the triggers lists. A value that was the same every time it was made is a constant.
struct TestSeen {
    int32_t block = 0;
    std::string path;
    std::string stop;  // as the hook writes it, with its `{}` places and `[value]` marks
    double values[2] = {};
    bool varied[2] = {};
};

struct RunOptions {
    bool keepCalls = false;               // keep every native call in the result (for tests)
    std::vector<RunObserver*> observers;  // attached for the run, in the process that runs it
    HostAnswers* answers = nullptr;       // answers the plug-in instead of the stage's world
    // A keyframe's state the plug-in's script takes its loop up from (platforms that resume()).
    std::span<const uint8_t> resumeState;
};

struct RunResult {
    std::vector<SpeechEvent> speech;
    std::vector<HostCall> hostCalls;
    std::vector<NativeCallRecord> trace;
    std::vector<BlockVerdict> verdicts;  // in tick order, for the blocks an observer was asked about
    std::vector<TestSeen> testsSeen;     // block by block, for a recorder asked to collect them
    std::string error;  // empty when the run went through
    std::vector<std::string> notes;  // what the answers from elsewhere had to say of the run
    SourceEnd sourceEnd;             // and how their source ends
    uint64_t frames = 0;
    uint64_t ticks = 0;
    uint64_t nativeCalls = 0;  // every call the stand-in answered
};

RunResult runStage(const Stage& stage, PluginLoader& loader, ScriptContext& context, const RunOptions& options);

// How a platform runs a stage from a freshly loaded plug-in state.
class Platform {
public:
    virtual ~Platform() = default;
    virtual RunResult run(const Stage& stage, const RunOptions& options) = 0;
    // Whether its plug-in says which block asked for each line and why lines did not come.
    virtual bool explains() const { return false; }
    // Whether its plug-in can take its loop up from a keyframe's state.
    virtual bool resumes() const { return false; }
};

// A run's result as text and back, for runs in a child process: every byte of every text
// comes back as it went, and a text cut short comes back as a result with an error.
std::string serializeResult(const RunResult& result);
RunResult deserializeResult(const std::string& text);

}  // namespace sim
