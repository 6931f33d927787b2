// libFuzzer target: every answer the host gives, taken from the input, against the plug-in's
// real loop, as shipped and without the frame cache: both must ask for the same lines. Each
// input starts each copy as a fresh load would.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "emulator/line_catalogue.h"

#include "fuzz/fuzz_host.h"
#include "fuzz/input_answers.h"
#include "fuzz/linked_plugin.h"
#include "fuzz/plugin_state.h"

namespace {

// Ticks and lines are those of the first copy's run alone, and an input whose two runs differ
// aborts before it is counted. `heard` holds a line once, however many inputs ask for it.
struct Totals {
    unsigned long long inputs = 0;
    unsigned long long ticks = 0;
    unsigned long long longestRun = 0;
    unsigned long long lines = 0;
    std::set<std::string> heard;
} gTotals;

void printTotals() {
    std::string unheard;
    for (const std::string_view line : fuzz::linesNotHeard(gTotals.heard)) unheard += " " + std::string(line);
    std::fprintf(stderr,
                 "drawl-fuzz: %llu inputs, each on both builds, %llu ticks in all, at most %llu in one input; %llu lines "
                 "asked for, %zu of the plug-in's %zu; never:%s\n",
                 gTotals.inputs, gTotals.ticks, gTotals.longestRun, gTotals.lines, gTotals.heard.size(),
                 sim::catalogueLines().size(), unheard.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareLinkedPlugins();
    // The fuzzer ends the process itself, so the totals are printed from an exit handler;
    // std::abort does not run it.
    std::atexit(printTotals);
    return 0;
}

namespace {

// One host serves both copies. The static state goes back to its image first, because
// FuzzHost::run needs it fresh, and a new InputAnswers reads the bytes from their start, so both
// copies are given the same input.
fuzz::RunLog runAfresh(const fuzz::PluginUnderTest& plugin, const uint8_t* data, size_t size) {
    static fuzz::FuzzHost host;
    fuzz::restorePluginState();
    fuzz::InputAnswers answers(data, size);
    return host.run(plugin, answers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto plugins = fuzz::linkedPlugins();
    const fuzz::RunLog log = runAfresh(plugins[0], data, size);
    // The first log is a value of its own, so it outlasts the restore and the second run on the
    // same host.
    const std::string difference = fuzz::firstDifference(log, runAfresh(plugins[1], data, size));
    if (!difference.empty()) {
        std::fprintf(stderr, "drawl-fuzz: %s and %s ask for different lines: %s\n", plugins[0].name, plugins[1].name,
                     difference.c_str());
        std::abort();
    }
    ++gTotals.inputs;
    gTotals.ticks += log.ticks;
    gTotals.lines += log.lines.size();
    for (const fuzz::SpokenLine& line : log.lines) gTotals.heard.insert(line.line);
    if (log.ticks > gTotals.longestRun) gTotals.longestRun = log.ticks;
    return 0;
}
