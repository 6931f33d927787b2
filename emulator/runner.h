// Runs one scenario against a freshly loaded plug-in, frame by frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "emulator/json_trace.h"
#include "emulator/plugin_loader.h"
#include "emulator/scenario.h"
#include "emulator/stand_in.h"
#include "emulator/why_recorder.h"

namespace sim {

struct RunOptions {
    bool keepCalls = false;          // keep every native call in the result (for tests)
    std::FILE* traceFile = nullptr;  // streams the JSON Lines trace there when set
    TraceWindow traceWindow;
    bool progress = false;  // redraws a progress line on standard error
    std::set<int32_t> whyBlocks;  // blocks to keep a verdict of for every tick (Linux build)
    RunObserver* observer = nullptr;  // watches the run as it happens, in the process that runs it
};

struct RunResult {
    std::vector<SpeechEvent> speech;
    std::vector<HostCall> hostCalls;
    std::vector<NativeCallRecord> trace;
    std::vector<BlockVerdict> verdicts;  // in tick order, for the blocks asked about
    std::string error;  // empty when the run went through
    uint64_t frames = 0;
    uint64_t ticks = 0;
    uint64_t nativeCalls = 0;  // every call the stand-in answered
};

RunResult runScenario(const Scenario& scenario, PluginLoader& loader, ScriptContext& context,
                      const RunOptions& options);

// How a platform runs a scenario from a freshly loaded plug-in state.
class Platform {
public:
    virtual ~Platform() = default;
    virtual RunResult run(const Scenario& scenario, const RunOptions& options) = 0;
    // Whether its plug-in says which block asked for each line and why lines did not come.
    virtual bool explains() const { return false; }
};

struct ExpectationOutcome {
    std::string description;
    bool met = false;
    std::string detail;
};
std::vector<ExpectationOutcome> checkExpectations(const Scenario& scenario, const RunResult& result);

// Prints the timeline and the expectations; true when the run went through and all were met.
bool printReport(std::ostream& out, const Scenario& scenario, const RunResult& result);

// The drawl-sim command line: 0 all met, 1 something missed or failed, 2 bad input.
int runnerMain(int argc, char** argv, Platform& platform);

// A run's result as text and back, for runs in a child process: every byte of every text
// comes back as it went, and a text cut short comes back as a result with an error.
std::string serializeResult(const RunResult& result);
RunResult deserializeResult(const std::string& text);

}  // namespace sim
