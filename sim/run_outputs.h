// The files a run writes besides its report (a picture, a trace), shared by the commands
// that run the plug-in.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sim/runner.h"

namespace sim {

// A file the run writes, by the option that asked for it.
struct Output {
    const char* option;
    std::string path;
};

// Why an output would destroy what the run reads (`files`, each a `fileKind` file: "scenario")
// or another output; empty when none would.
std::string clashOf(const std::vector<Output>& outputs, const std::vector<std::string>& files, const std::string& fileKind);

struct TraceFile {
    std::FILE* file = nullptr;
    bool owned = false;
    ~TraceFile() {
        if (owned) std::fclose(file);
    }
};

// Opens the trace at `path` ("-" standard output, empty none); false when it cannot be written.
bool openTrace(const std::string& path, TraceFile& trace);

// The run start and end records go through the trace's stream in this process; a write that
// failed there is the run's failure as much as one the run itself saw.
void checkTraceWritten(std::FILE* trace, const std::string& path, RunResult& result);

// Draws the run's picture at `path`; false, with the reason on standard error, when it cannot.
bool drawPicture(const std::string& path, const Scenario& scenario, const RunResult& result);

}  // namespace sim
