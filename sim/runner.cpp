#include "sim/runner.h"

#include <optional>

#include "sim/progress.h"
#include "sim/why_recorder.h"

namespace sim {

RunResult runWatched(Platform& platform, const Scenario& scenario, const WatchOptions& watch) {
    WhyRecorder why;
    why.watch(watch.whyBlocks);
    std::optional<JsonTrace> trace;
    if (watch.traceFile) trace.emplace(watch.traceFile, watch.traceWindow, TraceNaming{scenario.hashNames, platform.explains()});
    std::optional<ProgressLine> progress;
    if (watch.progress) progress.emplace(scenario.file, scenario.durationMs);
    RunOptions options;
    if (!watch.whyBlocks.empty()) options.observers.push_back(&why);
    if (trace) options.observers.push_back(&*trace);
    if (progress) options.observers.push_back(&*progress);
    return platform.run(scenario, options);
}

}  // namespace sim
