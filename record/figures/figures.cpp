// drawl-record-figures: what the recording build costs in the moving benchmark worlds, at 60
// frames a second, each figure printed with its goal and whether it is met.
//
// A leader, the plug-in as it ships, runs live against the stand-in with the game moving
// (bench/moving_world.h), and each of its ticks, as the host answered it, is replayed at once
// into a follower, the recording build, by the host that does no work; the follower's first
// tick, which starts its recorder, runs live against a stand-in of its own in step with the
// leader. The run is made twice, each in a child process of its own so both copies start from
// their load: once with the follower recording (into the folder given, or a fresh one) and the
// leader's JSON Lines trace counted, once with the follower in a folder that takes no file, so
// it records nothing. The follower's replayed tick times, tick by tick, give the recorder's
// added time on the script's thread; the recording's file (written, deflated and checksummed
// on the recorder's thread, as in the game) gives its size.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/moving_world.h"
#include "bench/plugin_under_test.h"
#include "bench/worlds.h"
#include "core/speech.h"
#include "record/reader.h"
#include "scenario/scenario.h"
#include "sim/json_trace.h"

extern "C" int32_t record_drawlEntry(ScriptModule module, uint32_t reason);
extern SpeechRequest record_speechRequest, record_secondRequest;

namespace {

const char* const kUsage = R"(usage: drawl-record-figures [--world=NAME] [--seconds=N] [--keep=DIR]

Runs the recording build in each moving benchmark world (town_ride_moving, pool_battle_moving;
--world picks one) for N seconds of game time (default 60) at 60 frames a second and prints
the recording's size a minute against the JSON Lines trace of the same run, and the recorder's
added time on the script's thread per tick, average and worst frame, each with its goal.
--keep leaves the recording in DIR (made if missing), for a replay.
)";

struct Options {
    std::string world;  // empty: every moving world
    uint32_t seconds = 60;
    std::string keep;
};

struct Goals {
    const char* world;
    double mostMegabytesAMinute;
};
constexpr Goals kGoals[] = {{"town_ride_moving", 4.0}, {"pool_battle_moving", 10.0}};
constexpr double kLeastTimesSmallerThanTrace = 100.0;
constexpr double kMostWorstFrameMicroseconds = 500.0;
constexpr const char* kUnwritableFolder = "/proc";

const bench::PluginCopy& recordingCopy() {
    static const bench::PluginCopy copy{"recording", record_drawlEntry, &record_speechRequest, &record_secondRequest};
    return copy;
}

// What one run hands back from its child.
struct Run {
    std::vector<double> tickMicroseconds;  // the follower's replayed ticks, its first one left out
    uint64_t traceBytes = 0;
    uint64_t recordingBytes = 0;
    std::string recordingPath;
    std::string recordingEnding;  // how the recording reads
    std::string error;
};

// A stream that counts what is written to it and keeps nothing.
std::FILE* countingStream(uint64_t& bytes) {
    cookie_io_functions_t functions{};
    functions.write = [](void* counted, const char*, size_t size) -> ssize_t {
        *static_cast<uint64_t*>(counted) += size;
        return static_cast<ssize_t>(size);
    };
    return fopencookie(&bytes, "w", functions);
}

std::string newestRecordingIn(const std::string& folder) {
    std::string newest;
    std::filesystem::file_time_type newestTime;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".drawlrec") continue;
        if (newest.empty() || entry.last_write_time() > newestTime) {
            newest = entry.path().string();
            newestTime = entry.last_write_time();
        }
    }
    return newest;
}

std::string endingOf(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "cannot be opened";
    recording::FileSource source(file);
    recording::Reader reader(source);
    recording::Record record;
    while (reader.next(record)) {
    }
    std::fclose(file);
    return reader.report().message;
}

// The leader's ticks replayed into the follower, timed; in `folder`, the follower's recorder's.
void runInStep(const bench::BenchWorld& world, const Options& options, const std::string& folder, bool traced, Run& run) {
    const sim::Scenario scenario = sim::parseScenario(bench::movingWorldScenario(world, options.seconds), world.name);
    const bench::WorldMotion motion(scenario.world, world.townRide);
    bench::PluginUnderTest leader(bench::cachedCopy(), scenario);
    bench::PluginUnderTest follower(recordingCopy(), scenario);
    std::FILE* trace = traced ? countingStream(run.traceBytes) : nullptr;
    std::optional<sim::JsonTrace> json;
    if (trace) {
        json.emplace(trace, sim::TraceWindow{}, sim::TraceNaming{scenario.hashNames, false});
        leader.standIn().addObserver(&*json);
    }
    leader.startScript();
    bench::TickRecord tick;
    if (!leader.movingTick(motion, tick, run.error)) return;
    if (chdir(folder.c_str()) != 0) {
        run.error = "cannot enter " + folder;
        return;
    }
    follower.startScript();
    if (!follower.movingTick(motion, tick, run.error)) return;
    while (leader.standIn().offsetMs() < options.seconds * 1000ull) {
        tick = {};
        if (!leader.movingTick(motion, tick, run.error)) return;
        follower.startReplay(tick);
        const auto start = std::chrono::steady_clock::now();
        follower.replayTick();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        if (!bench::replayMismatch().empty()) {
            run.error = "the recording build asked otherwise than the shipped one: " + bench::replayMismatch();
            return;
        }
        run.tickMicroseconds.push_back(took.count());
    }
    if (json) json->flush();
    if (trace) std::fclose(trace);
}

// The run in a child of its own, so both copies start from their load; the recording, once
// the follower has unloaded and its recorder has written everything.
Run measure(const bench::BenchWorld& world, const Options& options, const std::string& folder, bool recording) {
    Run run;
    const std::string text = bench::inChild(
        [&] {
            runInStep(world, options, recording ? folder : kUnwritableFolder, recording, run);
            std::string lines = run.error + "\n" + std::to_string(run.traceBytes) + "\n";
            for (double us : run.tickMicroseconds) lines += std::to_string(us) + "\n";
            return lines;
        },
        run.error);
    if (text.empty()) return run;
    const size_t at = text.find('\n');
    run.error = text.substr(0, at);
    const char* numbers = text.c_str() + at + 1;
    char* end = nullptr;
    run.traceBytes = std::strtoull(numbers, &end, 10);
    for (;;) {
        char* const next = end;
        const double us = std::strtod(next, &end);
        if (end == next) break;
        run.tickMicroseconds.push_back(us);
    }
    if (recording && run.error.empty()) {
        run.recordingPath = newestRecordingIn(folder);
        if (run.recordingPath.empty()) run.error = "the recording build left no recording in " + folder;
        else {
            run.recordingBytes = std::filesystem::file_size(run.recordingPath);
            run.recordingEnding = endingOf(run.recordingPath);
        }
    }
    return run;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

double average(const std::vector<double>& values) {
    return values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

void printFigures(const bench::BenchWorld& world, const Options& options, const Run& recorded, const Run& plain) {
    const double minutes = options.seconds / 60.0;
    const double megabytes = recorded.recordingBytes / 1e6 / minutes;
    const double traceMegabytes = recorded.traceBytes / 1e6 / minutes;
    const double timesSmaller = recorded.traceBytes / std::max<double>(recorded.recordingBytes, 1);
    double mostMegabytes = 0;
    for (const Goals& goals : kGoals) {
        if (world.name == goals.world) mostMegabytes = goals.mostMegabytesAMinute;
    }
    const size_t ticks = std::min(recorded.tickMicroseconds.size(), plain.tickMicroseconds.size());
    double worstAdded = 0;
    size_t worstTick = 0;
    for (size_t i = 0; i < ticks; ++i) {
        const double added = recorded.tickMicroseconds[i] - plain.tickMicroseconds[i];
        if (added > worstAdded) worstAdded = added, worstTick = i;
    }
    const double own = average(plain.tickMicroseconds);
    const double added = average(recorded.tickMicroseconds) - own;
    std::printf("%s: %u s of game time at 60 frames a second, %zu ticks timed\n", world.name.c_str(), options.seconds, ticks);
    std::printf("  recording   %8.2f MB a minute    goal: at most %.0f MB a minute: %s\n", megabytes, mostMegabytes,
                verdict(megabytes <= mostMegabytes));
    std::printf("  trace       %8.1f MB a minute of JSON Lines, %.0f times the recording    goal: at least %.0f times: %s\n",
                traceMegabytes, timesSmaller, kLeastTimesSmallerThanTrace, verdict(timesSmaller >= kLeastTimesSmallerThanTrace));
    std::printf("  per tick    %8.1f us added on average, the tick's own %.1f us    goal: at most the tick's own: %s\n", added,
                own, verdict(added <= own));
    std::printf("  worst frame %8.1f us added (tick %zu: %.1f us recording, %.1f us not)    goal: at most %.0f us: %s\n",
                worstAdded, worstTick + 1, ticks ? recorded.tickMicroseconds[worstTick] : 0.0,
                ticks ? plain.tickMicroseconds[worstTick] : 0.0, kMostWorstFrameMicroseconds,
                verdict(worstAdded <= kMostWorstFrameMicroseconds));
    std::printf("  the recording: %s, %llu bytes: %s\n", recorded.recordingPath.c_str(),
                static_cast<unsigned long long>(recorded.recordingBytes), recorded.recordingEnding.c_str());
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--world=", 0) == 0) options.world = arg.substr(8);
        else if (arg.rfind("--seconds=", 0) == 0) options.seconds = static_cast<uint32_t>(std::stoul(arg.substr(10)));
        else if (arg.rfind("--keep=", 0) == 0) options.keep = arg.substr(7);
        else return false;
    }
    return options.seconds > 0;
}

// The folder the recording goes to: the one to keep, or a fresh one, removed afterwards.
std::string recordingFolder(const Options& options) {
    if (!options.keep.empty()) {
        std::filesystem::create_directories(options.keep);
        return std::filesystem::absolute(options.keep).string();
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "drawl-record-figures-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    int status = 0;
    bool anyWorld = false;
    for (const bench::BenchWorld& world : bench::movingWorlds()) {
        if (!options.world.empty() && world.name != options.world) continue;
        anyWorld = true;
        const std::string folder = recordingFolder(options);
        if (folder.empty()) {
            std::fprintf(stderr, "drawl-record-figures: cannot make a folder for the recording\n");
            return 1;
        }
        const Run recorded = measure(world, options, folder, true);
        const Run plain = measure(world, options, folder, false);
        if (options.keep.empty()) std::filesystem::remove_all(folder);
        for (const Run* run : {&recorded, &plain}) {
            if (run->error.empty()) continue;
            std::fprintf(stderr, "drawl-record-figures: %s: %s\n", world.name.c_str(), run->error.c_str());
            status = 1;
        }
        if (recorded.error.empty() && plain.error.empty()) printFigures(world, options, recorded, plain);
    }
    if (!anyWorld) {
        std::fprintf(stderr, "drawl-record-figures: no moving world %s\n", options.world.c_str());
        return 2;
    }
    return status;
}
