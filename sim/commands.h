// drawl-sim's commands, each a function of its arguments; the command line (cli.cpp) picks
// one and parses its options in one place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/runner.h"
#include "sim/why_report.h"

namespace sim {

// What `drawl-sim run` was asked for.
struct RunRequest {
    std::vector<std::string> paths;  // scenario files, or folders of them
    WatchOptions watch;
    std::string svgPath;    // empty for no picture; a folder when several files run
    std::string tracePath;  // empty for no trace, "-" for standard output
    WhyRequest why;         // no line for no explanation
};

// What `drawl-sim replay` was asked for: the recording as the one path, and the outputs of run.
struct ReplayRequest {
    RunRequest run;
    uint32_t fromMs = 0;  // starts at the last keyframe at or before this game time
    bool byQuestion = false;  // each question answered from its frame's answers, for a changed plug-in
};

// What `drawl-sim asking-order` was asked for.
struct AskingOrderRequest {
    std::string dir;                 // the pin's folder
    std::vector<std::string> paths;  // empty: every bundled scenario
    bool write = false;              // make the pin afresh instead of comparing with it
};

int runCommand(const RunRequest& request, Platform& platform);
int replayCommand(const ReplayRequest& request, Platform& platform);
int listCommand(const std::vector<std::string>& paths);
int linesCommand();
int restsCommand();
int coverageCommand(const std::vector<std::string>& paths, Platform& platform);
int askingOrderCommand(const AskingOrderRequest& request, Platform& platform);
// The reference of every trigger (docs/triggers.md), or the part for one line, from runs of
// the scenario files in `paths` (every bundled one when empty).
int triggersCommand(const std::vector<std::string>& paths, Platform& platform);
int lineReferenceCommand(const std::string& line, const std::vector<std::string>& paths, Platform& platform);

// The scenario in `file`, or nothing when it is refused (the reason goes to standard error).
std::optional<Scenario> loadOrReport(const std::string& file);

// Prints the message and the hint to --help on standard error; returns 2.
int usageError(const std::string& message);

}  // namespace sim
