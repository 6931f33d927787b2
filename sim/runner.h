// The tools' side of a run: the observers a command watches it with (the trace, --why, the
// progress line), the verdict on a scenario's expectations, and the drawl-sim command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "emulator/run_loop.h"
#include "scenario/scenario.h"
#include "sim/json_trace.h"

namespace sim {

// What a command watches a run with.
struct WatchOptions {
    std::FILE* traceFile = nullptr;  // streams the JSON Lines trace there when set
    TraceWindow traceWindow;
    bool progress = false;        // redraws a progress line on standard error
    std::set<int32_t> whyBlocks;  // blocks to keep a verdict of for every tick (Linux build)
    bool collectTests = false;    // keep every block's tests in their asking order (Linux build)
    HostAnswers* answers = nullptr;  // a replay's answers in place of the scenario's world
    std::span<const uint8_t> resumeState;  // a keyframe's state to take the plug-in's loop up from
};

// Runs the scenario on the platform, watched as the options ask.
RunResult runWatched(Platform& platform, const Scenario& scenario, const WatchOptions& watch);

struct ExpectationOutcome {
    std::string description;
    bool met = false;
    std::string detail;
};
std::vector<ExpectationOutcome> checkExpectations(const Scenario& scenario, const RunResult& result);

// Prints each line the run said with its times, voice and record.
void printTimeline(std::ostream& out, const RunResult& result);

// Prints the timeline and the expectations; true when the run went through and all were met.
bool printReport(std::ostream& out, const Scenario& scenario, const RunResult& result);

// The drawl-sim command line: 0 all met, 1 something missed or failed, 2 bad input.
int runnerMain(int argc, char** argv, Platform& platform);

}  // namespace sim
