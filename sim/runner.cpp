/*
 * Turns a command's watch options into the observers of a single platform run and hands back its
 * result. The observers are locals passed by pointer, so they last only until `platform.run` has
 * returned.
 */
#include "sim/runner.h"

#include <optional>

#include "core/trigger_registry.h"
#include "sim/progress.h"
#include "sim/why_recorder.h"

namespace sim {

RunResult runWatched(Platform& platform, const Scenario& scenario, const WatchOptions& watch) {
    WhyRecorder why(&scenario.hashNames);
    std::set<int32_t> watched = watch.whyBlocks;
    // A test that reads a shared value is followed to the block that decides it.
    if (!watched.empty()) {
        for (int32_t number = 1; number <= registry::kBlockCount; ++number) {
            // Block numbers start at 1 and the table at 0, so block 1 is `kTick[0]`.
            if (!registry::kTick[number - 1].decides.empty()) watched.insert(number);
        }
    }
    if (watch.collectTests) {
        for (int32_t number = 1; number <= registry::kBlockCount; ++number) watched.insert(number);
        why.collectTests();
    }
    why.watch(std::move(watched));
    std::optional<JsonTrace> trace;
    if (watch.traceFile) trace.emplace(watch.traceFile, watch.traceWindow, TraceNaming{scenario.hashNames, platform.explains()});
    std::optional<ProgressLine> progress;
    if (watch.progress) progress.emplace(scenario.file, scenario.durationMs);
    RunOptions options;
    options.answers = watch.answers;
    options.resumeState = watch.resumeState;
    // Asks the options again because `watched` has been moved from; without either option the
    // recorder stays out of the run.
    if (!watch.whyBlocks.empty() || watch.collectTests) options.observers.push_back(&why);
    if (trace) options.observers.push_back(&*trace);
    if (progress) options.observers.push_back(&*progress);
    return platform.run(scenario, options);
}

}  // namespace sim
