// `drawl-sim replay`: the plug-in run against a recording of a player's game, every call held
// to the recorded one and answered as the game answered it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>

#include "scenario/printable.h"
#include "sim/commands.h"
#include "sim/question_answers.h"
#include "sim/replay_answers.h"
#include "sim/run_outputs.h"

namespace sim {

namespace {

struct KeyframeAt {
    recording::IndexedKeyframe indexed;
    uint64_t offsetMs = 0;  // game time since the recording's first keyframe
};

// The file's keyframes, each at its game time by the steps of their tick counts.
std::vector<KeyframeAt> keyframesOf(const std::string& path) {
    std::vector<KeyframeAt> keyframes;
    TickClock clock;
    for (const recording::IndexedKeyframe& keyframe : indexRecording(path)) {
        clock.reach(keyframe.tickCount);
        keyframes.push_back({keyframe, clock.offsetMs});
    }
    return keyframes;
}

// The last keyframe at or before `fromMs`.
const KeyframeAt& keyframeFrom(const std::vector<KeyframeAt>& keyframes, uint32_t fromMs) {
    const KeyframeAt* chosen = &keyframes.front();
    for (const KeyframeAt& keyframe : keyframes) {
        if (keyframe.offsetMs <= fromMs) chosen = &keyframe;
    }
    return *chosen;
}

// Why a file without a keyframe to start from is refused: what reading it from its start says.
std::string whyNoKeyframe(const std::vector<std::string>& paths) {
    RecordingFiles reader(paths);
    recording::Record record;
    reader.next(record);
    const std::string& message = reader.report().message;
    return message.empty() ? "the file holds no keyframe to start from" : message;
}

// Reads the keyframe the reader starts at, keeping the state it holds.
bool takeKeyframe(RecordingFiles& reader, std::vector<uint8_t>& state) {
    recording::Record record;
    const auto* keyframe = reader.next(record) ? std::get_if<recording::Keyframe>(&record) : nullptr;
    if (!keyframe) return false;
    state.assign(keyframe->state.begin(), keyframe->state.end());
    return true;
}

// How the recording ends, and the game time it reaches, read again from the keyframe `start`.
SourceEnd readAgainToTheEnd(const std::vector<std::string>& paths, const KeyframeAt& start) {
    RecordingFiles again(paths, start.indexed.place);
    return readToTheEnd(again, start.offsetMs);
}

std::string two(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

std::string calendarText(const recording::CalendarTime& time) {
    return std::to_string(time.year) + "-" + two(time.month) + "-" + two(time.day) + " " + two(time.hour) + ":" +
           two(time.minute) + ":" + two(time.second);
}

// The stage of a replay: a world that starts empty and learns its peds from the answers.
Scenario replayScenario(const std::string& path, const recording::ReadHeader& header) {
    Scenario scenario;
    scenario.file = path;
    scenario.name = "replay of a recording made by drawl " + header.drawlVersion + ", begun " +
                    calendarText(header.recordingStart);
    scenario.speechMs = 0;  // a recording says nothing of how long a line lasted
    scenario.world.player.id = "player";
    scenario.world.player.isPlayer = true;
    addPluginsNames(scenario.hashNames);
    return scenario;
}

// The replay runs as long as the recording has frames: its last one may lie after the last
// tick count read.
Scenario unending(Scenario scenario) {
    scenario.durationMs = std::numeric_limits<uint32_t>::max();
    return scenario;
}

int refuse(const std::string& path, const std::string& why) {
    std::cerr << "drawl-sim: " << printable(path) << ": " << printable(why) << "\n";
    return 2;
}

// A message of several lines, each as printable as any text of the file's.
void printLines(std::ostream& out, const std::string& text) {
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start = end + 1)) {
        out << printable(text.substr(start, end - start)) << "\n   ";
    }
    out << printable(text.substr(start)) << "\n";
}

void printReplayReport(std::ostream& out, const Scenario& scenario, const RecordingFiles& reader, const KeyframeAt& start,
                       const RunResult& result, const SourceEnd& end, bool byQuestion) {
    out << "== " << printable(scenario.file) << ": " << printable(scenario.name) << "\n";
    if (!reader.versionNote().empty()) out << "   note: " << printable(reader.versionNote()) << "\n";
    out << "   from the keyframe at +" << start.offsetMs << " ms (tick count " << start.indexed.tickCount
        << "): " << result.frames + 1 << " frames, " << result.ticks << " ticks, " << result.nativeCalls << " game-function calls, "
        << result.speech.size() << " lines\n";
    printTimeline(out, result);
    if (!end.note.empty()) out << "   note: " << printable(end.note) << "\n";
    for (const std::string& said : result.notes) out << "   " << printable(said) << "\n";
    if (!result.error.empty()) {
        out << "   REPLAY FAILED: ";
        printLines(out, result.error);
        return;
    }
    const char* reached = end.note.empty() ? "recording's end" : "last whole chunk";
    if (byQuestion) out << "   REPLAYED BY QUESTION, approximately, to the " << reached << "\n";
    else out << "   REPLAYED: every call as recorded, to the " << reached << "\n";
}

int exitStatus(const SourceEnd& end, const RunResult& result) {
    if (!result.error.empty()) return 1;
    return end.damaged ? 2 : 0;
}

}  // namespace

int replayCommand(const ReplayRequest& request, Platform& platform) {
    const RunRequest& run = request.run;
    const std::string& path = run.paths.front();
    std::vector<Output> outputs;
    if (!run.svgPath.empty()) outputs.push_back({"--svg", run.svgPath});
    if (!run.tracePath.empty() && run.tracePath != "-") outputs.push_back({"--trace", run.tracePath});
    if (const std::string clash = clashOf(outputs, run.paths, "recording"); !clash.empty()) return usageError(clash);

    const std::vector<KeyframeAt> keyframes = keyframesOf(path);
    if (keyframes.empty()) return refuse(path, whyNoKeyframe(run.paths));
    const KeyframeAt& start = keyframeFrom(keyframes, request.fromMs);
    if (start.indexed.holdsState && !platform.resumes()) {
        return refuse(path, "the keyframe at +" + std::to_string(start.offsetMs) +
                                " ms holds the plug-in's state, which the shipped drawl.asi cannot take up: replay from it "
                                "with the Linux drawl-sim, or from the recording's start (+0 ms) here");
    }
    RecordingFiles reader(run.paths, start.indexed.place);
    std::vector<uint8_t> state;
    if (!takeKeyframe(reader, state)) return refuse(path, "the keyframe to start from cannot be read again");

    TraceFile trace;
    if (!openTrace(run.tracePath, trace)) return usageError("cannot write the trace to " + run.tracePath + ": " + std::strerror(errno));
    std::ostream& report = trace.file == stdout ? std::cerr : std::cout;

    ReplayAnswers exact(reader, start.indexed.tickCount, start.offsetMs);
    QuestionAnswers byQuestion(reader, start.indexed.tickCount, start.offsetMs);
    RecordingAnswers& answers = request.byQuestion ? static_cast<RecordingAnswers&>(byQuestion) : exact;
    Scenario scenario = replayScenario(reader.firstPath(), reader.header());
    WatchOptions watch = run.watch;
    watch.traceFile = trace.file;
    watch.answers = &answers;
    watch.resumeState = state;
    if (trace.file) {
        // The trace starts with the replay's length, which the replay itself reaches only at its end.
        scenario.durationMs = static_cast<uint32_t>(readAgainToTheEnd(run.paths, start).reachedMs + 1);
        writeTraceRunStart(trace.file, scenario);
    }
    RunResult result = runWatched(platform, unending(scenario), watch);
    // A replay that stopped early still says how the file ends, and pictures the whole of it.
    const SourceEnd end = result.sourceEnd.known ? result.sourceEnd : readAgainToTheEnd(run.paths, start);
    scenario.durationMs = static_cast<uint32_t>(end.reachedMs + 1);
    if (trace.file) writeTraceRunEnd(trace.file, result);
    checkTraceWritten(trace.file, run.tracePath, result);
    printReplayReport(report, scenario, reader, start, result, end, request.byQuestion);
    if (run.why.line) printWhy(report, *run.why.line, result, run.why.window);
    report.flush();
    int status = exitStatus(end, result);
    if (!result.speech.empty()) scenario.durationMs = std::max(scenario.durationMs, result.speech.back().offsetMs + 1);
    if (!run.svgPath.empty() && !drawPicture(run.svgPath, scenario, result)) status = 2;
    if (trace.file && (std::fflush(trace.file) != 0 || std::ferror(trace.file))) {
        std::cerr << "drawl-sim: cannot write the trace to " << run.tracePath << "\n";
        status = 2;
    }
    return status;
}

}  // namespace sim
