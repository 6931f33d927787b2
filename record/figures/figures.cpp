// drawl-record-figures: what the recording build costs in the moving benchmark worlds, at 60
// frames a second, each figure printed with its goal and whether it is met.
//
// A leader, the recording build with its recorder idle (in a folder that takes no file), runs
// live against the stand-in with the game moving (bench/moving_world.h), and each of its
// ticks, as the host answered it, is replayed at once, by the host that does no work, into
// two followers: the plug-in as it ships and the recording build recording. Each follower's
// first tick, which would start its recorder, runs live against a stand-in of its own in step
// with the leader. The two followers' times on the script's thread, tick by tick and taken in
// turns, give the recorder's added time; the recording's file (written, deflated and
// checksummed on the recorder's thread, as in the game) its size, against the leader's JSON
// Lines trace. Each world runs in a child process of its own, so the copies start from their
// load.
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
extern "C" int32_t idle_drawlEntry(ScriptModule module, uint32_t reason);
extern SpeechRequest record_speechRequest, record_secondRequest, idle_speechRequest, idle_secondRequest;

namespace {

const char* const kUsage = R"(usage: drawl-record-figures [--world=NAME] [--seconds=N] [--keep=DIR]

Runs the recording build in each moving benchmark world (town_ride_moving, pool_battle_moving;
--world picks one) for N seconds of game time (default 60; a fraction will do) at 60 frames a
second and prints
the recording's size a minute against the JSON Lines trace of the same run, and the recorder's
added time on the script's thread per tick, average and worst frame, each with its goal.
--keep leaves the recording in DIR (made if missing), for a replay.
)";

struct Options {
    std::string world;  // empty: every moving world
    uint32_t durationMs = 60000;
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

const bench::PluginCopy& idleRecordingCopy() {
    static const bench::PluginCopy copy{"idle recording", idle_drawlEntry, &idle_speechRequest, &idle_secondRequest};
    return copy;
}

// What one run hands back from its child: the followers' replayed ticks, their first left out.
struct Run {
    std::vector<double> recordingMicroseconds;
    std::vector<double> shippedMicroseconds;
    uint64_t traceBytes = 0;
    uint64_t recordingBytes = 0;
    std::string recordingPath;
    std::string recordingEnding;  // how the recording reads
    std::string error;
};

// The script's thread's own time: what another process or thread takes of the machine's
// cores, which the machine's other work makes come and go, is left out.
double threadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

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

bool enter(const std::string& folder, std::string& error) {
    if (chdir(folder.c_str()) == 0) return true;
    error = "cannot enter " + folder;
    return false;
}

// Replays the leader's tick into a follower; its time on the script's thread, or -1 when it
// asked otherwise than the leader.
double timedReplay(bench::PluginUnderTest& follower, const bench::TickRecord& tick) {
    follower.startReplay(tick);
    const double start = threadMicroseconds();
    follower.replayTick();
    const double took = threadMicroseconds() - start;
    return bench::replayMismatch().empty() ? took : -1;
}

// The leader's ticks replayed into both followers, in turns; the recording in `folder`.
void runInStep(const bench::BenchWorld& world, const Options& options, const std::string& folder, Run& run) {
    const sim::Scenario scenario = sim::parseScenario(bench::movingWorldScenario(world, options.durationMs), world.name);
    const bench::WorldMotion motion(scenario.world, world.townRide);
    bench::PluginUnderTest leader(idleRecordingCopy(), scenario);
    bench::PluginUnderTest recording(recordingCopy(), scenario);
    bench::PluginUnderTest shipped(bench::cachedCopy(), scenario);
    std::FILE* trace = countingStream(run.traceBytes);
    sim::JsonTrace json(trace, sim::TraceWindow{}, sim::TraceNaming{scenario.hashNames, false});
    leader.standIn().addObserver(&json);
    bench::TickRecord tick;
    for (auto [copy, in] : {std::pair{&leader, kUnwritableFolder}, {&recording, folder.c_str()}, {&shipped, kUnwritableFolder}}) {
        if (!enter(in, run.error)) return;
        copy->startScript();
        if (!copy->movingTick(motion, tick, run.error)) return;
    }
    for (size_t index = 0; leader.standIn().offsetMs() < options.durationMs; ++index) {
        tick = {};
        if (!leader.movingTick(motion, tick, run.error)) return;
        const bool recordingFirst = index % 2 == 0;
        const double first = timedReplay(recordingFirst ? recording : shipped, tick);
        const double second = timedReplay(recordingFirst ? shipped : recording, tick);
        if (first < 0 || second < 0) {
            run.error = "a follower asked otherwise than the leader: " + bench::replayMismatch();
            return;
        }
        run.recordingMicroseconds.push_back(recordingFirst ? first : second);
        run.shippedMicroseconds.push_back(recordingFirst ? second : first);
    }
    leader.standIn().removeObserver(&json);
    json.flush();
    std::fclose(trace);
}

std::string timesText(const std::vector<double>& times) {
    std::string text = std::to_string(times.size()) + "\n";
    for (double us : times) text += std::to_string(us) + "\n";
    return text;
}

std::vector<double> timesFrom(const char*& text) {
    char* end = nullptr;
    const size_t count = std::strtoull(text, &end, 10);
    std::vector<double> times;
    for (size_t i = 0; i < count; ++i) times.push_back(std::strtod(end, &end));
    text = end;
    return times;
}

// The run in a child of its own; the recording, once the follower has unloaded and its
// recorder has written everything.
Run measure(const bench::BenchWorld& world, const Options& options, const std::string& folder) {
    Run run;
    const std::string text = bench::inChild(
        [&] {
            runInStep(world, options, folder, run);
            return run.error + "\n" + std::to_string(run.traceBytes) + "\n" + timesText(run.recordingMicroseconds) +
                   timesText(run.shippedMicroseconds);
        },
        run.error);
    if (text.empty()) return run;
    const size_t at = text.find('\n');
    run.error = text.substr(0, at);
    const char* numbers = text.c_str() + at + 1;
    char* end = nullptr;
    run.traceBytes = std::strtoull(numbers, &end, 10);
    const char* rest = end;
    run.recordingMicroseconds = timesFrom(rest);
    run.shippedMicroseconds = timesFrom(rest);
    if (!run.error.empty()) return run;
    run.recordingPath = newestRecordingIn(folder);
    if (run.recordingPath.empty()) {
        run.error = "the recording build left no recording in " + folder;
        return run;
    }
    run.recordingBytes = std::filesystem::file_size(run.recordingPath);
    run.recordingEnding = endingOf(run.recordingPath);
    return run;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

double average(const std::vector<double>& values) {
    return values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

void printFigures(const bench::BenchWorld& world, const Options& options, const Run& run) {
    const double minutes = options.durationMs / 60000.0;
    const double megabytes = run.recordingBytes / 1e6 / minutes;
    const double traceMegabytes = run.traceBytes / 1e6 / minutes;
    const double timesSmaller = run.traceBytes / std::max<double>(run.recordingBytes, 1);
    double mostMegabytes = 0;
    for (const Goals& goals : kGoals) {
        if (world.name == goals.world) mostMegabytes = goals.mostMegabytesAMinute;
    }
    const size_t ticks = run.recordingMicroseconds.size();
    double worstAdded = 0;
    size_t worstTick = 0;
    for (size_t i = 0; i < ticks; ++i) {
        const double added = run.recordingMicroseconds[i] - run.shippedMicroseconds[i];
        if (added > worstAdded) worstAdded = added, worstTick = i;
    }
    const double own = average(run.shippedMicroseconds);
    const double added = average(run.recordingMicroseconds) - own;
    std::printf("%s: %.1f s of game time at 60 frames a second, %zu ticks timed\n", world.name.c_str(),
                options.durationMs / 1000.0, ticks);
    std::printf("  recording   %8.2f MB a minute    goal: at most %.0f MB a minute: %s\n", megabytes, mostMegabytes,
                verdict(megabytes <= mostMegabytes));
    std::printf("  trace       %8.1f MB a minute of JSON Lines, %.0f times the recording    goal: at least %.0f times: %s\n",
                traceMegabytes, timesSmaller, kLeastTimesSmallerThanTrace, verdict(timesSmaller >= kLeastTimesSmallerThanTrace));
    std::printf("  per tick    %8.1f us added on average, the tick's own %.1f us    goal: at most the tick's own: %s\n", added,
                own, verdict(added <= own));
    std::printf("  worst frame %8.1f us added (tick %zu: %.1f us recording, %.1f us shipped)    goal: at most %.0f us: %s\n",
                worstAdded, worstTick + 1, ticks ? run.recordingMicroseconds[worstTick] : 0.0,
                ticks ? run.shippedMicroseconds[worstTick] : 0.0, kMostWorstFrameMicroseconds,
                verdict(worstAdded <= kMostWorstFrameMicroseconds));
    std::printf("  the recording: %s, %llu bytes: %s\n", run.recordingPath.c_str(),
                static_cast<unsigned long long>(run.recordingBytes), run.recordingEnding.c_str());
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--world=", 0) == 0) options.world = arg.substr(8);
        else if (arg.rfind("--seconds=", 0) == 0) options.durationMs = static_cast<uint32_t>(std::stod(arg.substr(10)) * 1000);
        else if (arg.rfind("--keep=", 0) == 0) options.keep = arg.substr(7);
        else return false;
    }
    return options.durationMs > 0;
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
        const Run run = measure(world, options, folder);
        if (options.keep.empty()) std::filesystem::remove_all(folder);
        if (run.error.empty()) {
            printFigures(world, options, run);
            continue;
        }
        std::fprintf(stderr, "drawl-record-figures: %s: %s\n", world.name.c_str(), run.error.c_str());
        status = 1;
    }
    if (!anyWorld) {
        std::fprintf(stderr, "drawl-record-figures: no moving world %s\n", options.world.c_str());
        return 2;
    }
    return status;
}
