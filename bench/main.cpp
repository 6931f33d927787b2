// drawl-bench: the plug-in's tick in the benchmark worlds, built as it ships and without its
// frame cache, side by side. Each world runs in a child process, so both copies start from
// their state right after load; the parent prints the summary.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/plugin_under_test.h"
#include "bench/summary.h"
#include "bench/tick_counts.h"
#include "bench/worlds.h"
#include "scenario/scenario.h"

namespace {

const char* const kUsage = R"(usage: drawl-bench [--worlds=REGEX] [--benchmark_...]

Runs the plug-in's tick in each benchmark world (town_ride, pool_battle, crowded_battle and
battle_NNNN_cC: NNNN listed peds with C companions), built as it ships and built without its
frame cache, and prints per tick: native calls, distinct (hash, arguments) pairs, the floor
the asking order allows, calls per listed ped, the plug-in's own time with the game's answers
replayed by a host that does no work, the ratios, the cache's lookups, and the targets.

  --worlds=REGEX   only the worlds whose name matches (default: all)
  --calls          also list, per world, which natives the tick calls and how often
  --benchmark_...  Google Benchmark's options (--benchmark_min_time=0.05, ...)

Each world's three measurements run in nine repetitions taken in random turns, and the
summary uses their medians: a machine whose speed changes while the benchmark runs slows all
three alike. Google Benchmark's options given here come after these and override them.
)";

// Before the caller's options, which override them.
const char* const kDefaultOptions[] = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.1"};

// Keeps each benchmark's CPU time per tick, the median of its repetitions; prints the context of
// the first world only.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    explicit TimeKeeper(bool printContext) : printContext_(printContext) {}
    bool ReportContext(const Context& context) override {
        // Returning false would tell Google Benchmark not to run the benchmarks, so the silent
        // case returns true.
        return printContext_ ? ConsoleReporter::ReportContext(context) : true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed run leaves no entry, and measureWorld then reads its time as 0.
            if (run.error_occurred) continue;
            // Repetitions yield several aggregates (mean, median, deviation), of which the median
            // is kept. With a single repetition there is none, and the plain iteration run
            // supplies the figure.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                // The function name carries no suffix for repetitions or aggregates, so it equals
                // the registered name, such as pool_battle/cached. The time is per iteration,
                // which is one tick, in the registered unit of microseconds.
                microseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    std::map<std::string, double> microseconds;

private:
    bool printContext_;
};

void addCounters(benchmark::State& state, const bench::TickCounts& counts, size_t calls, int listed) {
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["per_ped"] = static_cast<double>(calls) / listed;
    state.counters["floor"] = static_cast<double>(counts.floor);
}

// Per native, how often each build's steady tick called it, the most called first.
void printCallsByNative(const std::string& world, const bench::TickRecord& cached, const bench::TickRecord& uncached) {
    // In each pair, first counts the cached build's calls and second the uncached build's; a
    // native called by one build alone shows 0 for the other.
    std::map<uint64_t, std::pair<size_t, size_t>> counts;
    for (const bench::RecordedCall& call : cached.calls) ++counts[call.hash].first;
    for (const bench::RecordedCall& call : uncached.calls) ++counts[call.hash].second;
    std::vector<std::pair<uint64_t, std::pair<size_t, size_t>>> rows(counts.begin(), counts.end());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    std::printf("\n%s: calls per tick by native\n%9s %9s  native\n", world.c_str(), "cached", "no cache");
    for (const auto& [hash, count] : rows) {
        std::printf("%9zu %9zu  %s\n", count.first, count.second, sim::nativeName(hash).c_str());
    }
}

// Warms both copies up in the world, replays their steady ticks under Google Benchmark and
// hands the figures back as one line.
std::string measureWorld(const bench::BenchWorld& world, bool printContext, bool listCalls) {
    bench::WorldFigures figures;
    figures.world = world.name;
    figures.listed = world.listed;
    const sim::Scenario scenario = sim::parseScenario(bench::worldScenario(world), world.name);
    // Both copies are loaded before either script starts; the scripts start inside warmUp, one
    // after the other.
    bench::PluginUnderTest cached(bench::cachedCopy(), scenario);
    bench::PluginUnderTest uncached(bench::uncachedCopy(), scenario);
    std::string error;
    // Stops at the first step that fails. The error travels back inside the line, so the parent
    // can still show a row for this world.
    if (!cached.warmUp(error) || !uncached.warmUp(error) || !cached.settle(error) || !uncached.settle(error)) {
        figures.error = error;
        return bench::toLine(figures);
    }
    // Counted on the uncached tick, which contains the questions the cache would have swallowed;
    // distinct pairs and the floor can't be seen from the cached one.
    const bench::TickCounts counts = bench::countTick(uncached.steadyTick());
    figures.counts = counts;
    figures.cachedCalls = cached.steadyTick().calls.size();
    if (listCalls) printCallsByNative(world.name, cached.steadyTick(), uncached.steadyTick());

    for (bench::PluginUnderTest* copy : {&cached, &uncached}) {
        const bool isCached = copy == &cached;
        const size_t calls = isCached ? figures.cachedCalls : counts.calls;
        const std::string name = world.name + (isCached ? "/cached" : "/uncached");
        // The lambda holds pointers to locals of this function, which works because the benchmarks
        // run and are cleared before it returns.
        benchmark::RegisterBenchmark(name.c_str(), [copy, counts, calls, &world](benchmark::State& state) {
            // Repetitions of the three benchmarks are interleaved at random, so the host may last
            // have served another copy's record. Each run points it back at its own, outside the
            // timed loop.
            copy->startReplay();
            for (auto _ : state) copy->replayTick();
            // Checked after the loop, so that the check adds nothing to the time. The run is
            // marked as failed and TimeKeeper skips it.
            if (!bench::replayMismatch().empty()) state.SkipWithError(bench::replayMismatch().c_str());
            addCounters(state, counts, calls, world.listed);
        })->Unit(benchmark::kMicrosecond);
    }
    // The replay host alone, asked the uncached tick's calls with no plug-in around them: what
    // of each own time is the host's.
    const std::string hostName = world.name + "/replay_host_alone";
    // Uses the uncached record because it holds the most calls to spread the loop's cost over, and
    // no script is resumed.
    benchmark::RegisterBenchmark(hostName.c_str(), [&uncached](benchmark::State& state) {
        uncached.startReplay();
        for (auto _ : state) bench::replayCallsAlone();
        if (!bench::replayMismatch().empty()) state.SkipWithError(bench::replayMismatch().c_str());
    })->Unit(benchmark::kMicrosecond);
    TimeKeeper keeper(printContext);
    benchmark::RunSpecifiedBenchmarks(&keeper);
    // Drops the registered lambdas before the copies they point to are destroyed.
    benchmark::ClearRegisteredBenchmarks();
    figures.cachedMicroseconds = keeper.microseconds[world.name + "/cached"];
    figures.uncachedMicroseconds = keeper.microseconds[world.name + "/uncached"];
    // Microseconds per tick become nanoseconds per call: 63 us over 9000 calls gives 63 * 1000 /
    // 9000 = 7 ns.
    figures.hostNanosecondsPerCall = keeper.microseconds[hostName] * 1000.0 / static_cast<double>(counts.calls);
    if (!bench::replayMismatch().empty()) figures.error = "replay: " + bench::replayMismatch();
    return bench::toLine(figures);
}

// Runs one world in a child and reads back its line.
bench::WorldFigures measureInChild(const bench::BenchWorld& world, bool printContext, bool listCalls) {
    std::string error;
    // Benchmark tables and call lists are printed by the child itself; the returned line alone
    // comes through the pipe. The line break added here is stripped again by fromLine.
    const std::string line = bench::inChild([&] { return measureWorld(world, printContext, listCalls) + "\n"; }, error);
    if (!line.empty()) return bench::fromLine(line);
    // A child that crashed or sent nothing still yields a row with the world's name and the error,
    // so the other worlds go on.
    bench::WorldFigures failed;
    failed.world = world.name;
    failed.listed = world.listed;
    failed.error = error;
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    std::string worldPattern = ".*";
    bool listCalls = false;
    // The program's name stays first, where Initialize expects it.
    std::vector<char*> passed{argv[0]};
    for (const char* option : kDefaultOptions) passed.push_back(const_cast<char*>(option));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Nine is the length of "--worlds=", so "--worlds=pool" leaves "pool". Options not known
        // here are handed to Google Benchmark.
        if (std::strncmp(argv[i], "--worlds=", 9) == 0) worldPattern = argv[i] + 9;
        else if (std::strcmp(argv[i], "--calls") == 0) listCalls = true;
        else passed.push_back(argv[i]);
    }
    int passedCount = static_cast<int>(passed.size());
    // Removes the options it knows and lowers the count, so whatever is left over is unknown to
    // both parsers. The children inherit the parsed options through the fork.
    benchmark::Initialize(&passedCount, passed.data());
    if (benchmark::ReportUnrecognizedArguments(passedCount, passed.data())) return 2;
    std::regex pattern;
    try {
        pattern = std::regex(worldPattern);
    } catch (const std::regex_error&) {
        std::fprintf(stderr, "drawl-bench: --worlds: not a regular expression: %s\n", worldPattern.c_str());
        return 2;
    }

    std::vector<bench::WorldFigures> figures;
    for (const bench::BenchWorld& world : bench::benchWorlds()) {
        // A search, not a full match: "battle" selects pool_battle, crowded_battle and the
        // battle_NNNN worlds, while "^battle" selects the last group alone.
        if (!std::regex_search(world.name, pattern)) continue;
        // The list is empty just for the first world that matches, so the machine's context is
        // printed once.
        figures.push_back(measureInChild(world, figures.empty(), listCalls));
    }
    if (figures.empty()) {
        std::fprintf(stderr, "drawl-bench: no world matches --worlds=%s\n", worldPattern.c_str());
        return 2;
    }
    bench::printSummary(figures);
    // Exit status 1 means some world could not be measured, and 2 a bad command line. A missed
    // target is printed but does not change the status.
    for (const bench::WorldFigures& f : figures) {
        if (!f.error.empty()) return 1;
    }
    return 0;
}
