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

using recording::Ending;

struct KeyframeAt {
    uint64_t number = 0;    // counted from 0 in the file
    uint64_t offsetMs = 0;  // game time since the recording's first keyframe
    uint32_t tickCount = 0;
    bool holdsState = false;
};

// What a first reading of the whole file found: where each keyframe lies and how the file ends.
struct Survey {
    recording::ReadHeader header;
    std::string versionNote;
    recording::ReadReport report;
    std::string firstPath;  // the file of the first segment
    std::string lastPath;   // the file the reading ended in
    std::vector<KeyframeAt> keyframes;
    uint64_t lastOffsetMs = 0;
};

// Game time goes on by the tick counts' steps, wrapping as they do.
struct Clock {
    uint64_t offsetMs = 0;
    uint32_t tickCount = 0;
    bool started = false;
    void reach(uint32_t tick) {
        if (started) offsetMs += static_cast<uint32_t>(tick - tickCount);
        tickCount = tick;
        started = true;
    }
};

Survey survey(const std::vector<std::string>& paths) {
    RecordingFiles reader(paths);
    Survey found;
    Clock clock;
    recording::Record record;
    while (reader.next(record)) {
        if (const auto* keyframe = std::get_if<recording::Keyframe>(&record)) {
            clock.reach(keyframe->tickCount);
            found.keyframes.push_back({found.keyframes.size(), clock.offsetMs, keyframe->tickCount, !keyframe->state.empty()});
        } else if (const auto* tick = std::get_if<recording::TickCount>(&record)) {
            clock.reach(tick->value);
        }
    }
    found.header = reader.header();
    found.versionNote = reader.versionNote();
    found.report = reader.report();
    found.firstPath = reader.firstPath();
    found.lastPath = reader.path();
    found.lastOffsetMs = clock.offsetMs;
    return found;
}

// The last keyframe at or before `fromMs`.
const KeyframeAt& keyframeFrom(const Survey& found, uint32_t fromMs) {
    const KeyframeAt* chosen = &found.keyframes.front();
    for (const KeyframeAt& keyframe : found.keyframes) {
        if (keyframe.offsetMs <= fromMs) chosen = &keyframe;
    }
    return *chosen;
}

// Reads up to and past the keyframe numbered `number`, keeping the state it holds.
bool skipTo(RecordingFiles& reader, uint64_t number, std::vector<uint8_t>& state) {
    recording::Record record;
    uint64_t seen = 0;
    while (reader.next(record)) {
        const auto* keyframe = std::get_if<recording::Keyframe>(&record);
        if (!keyframe || seen++ != number) continue;
        state.assign(keyframe->state.begin(), keyframe->state.end());
        return true;
    }
    return false;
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
Scenario replayScenario(const std::string& path, const Survey& found) {
    Scenario scenario;
    scenario.file = path;
    scenario.name = "replay of a recording made by drawl " + found.header.drawlVersion + ", begun " +
                    calendarText(found.header.recordingStart);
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

// Where the recording's readable part ends, when it is not its end in good order.
std::string endingNote(const recording::ReadReport& report, const std::string& path) {
    const std::string whole = std::to_string(report.chunk) + " whole chunks before it";
    switch (report.ending) {
    case Ending::cutShort:
        return path + " is cut short at chunk " + std::to_string(report.chunk) + " (byte " + std::to_string(report.offset) +
               "), before its end: the replay went through the " + whole;
    case Ending::damaged: return path + " is damaged: " + report.message + "; the replay went through the " + whole;
    default: return {};
    }
}

bool refused(const Survey& found) {
    return found.report.ending == Ending::notARecording || found.keyframes.empty();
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

void printReplayReport(std::ostream& out, const Scenario& scenario, const Survey& found, const KeyframeAt& start,
                       const RunResult& result, bool byQuestion) {
    out << "== " << printable(scenario.file) << ": " << printable(scenario.name) << "\n";
    if (!found.versionNote.empty()) out << "   note: " << printable(found.versionNote) << "\n";
    out << "   from the keyframe at +" << start.offsetMs << " ms (tick count " << start.tickCount << "): " << result.frames + 1
        << " frames, " << result.ticks << " ticks, " << result.nativeCalls << " game-function calls, "
        << result.speech.size() << " lines\n";
    printTimeline(out, result);
    const std::string note = endingNote(found.report, found.lastPath);
    if (!note.empty()) out << "   note: " << printable(note) << "\n";
    for (const std::string& said : result.notes) out << "   " << printable(said) << "\n";
    if (!result.error.empty()) {
        out << "   REPLAY FAILED: ";
        printLines(out, result.error);
        return;
    }
    const char* end = note.empty() ? "recording's end" : "last whole chunk";
    if (byQuestion) out << "   REPLAYED BY QUESTION, approximately, to the " << end << "\n";
    else out << "   REPLAYED: every call as recorded, to the " << end << "\n";
}

int exitStatus(const Survey& found, const RunResult& result) {
    if (!result.error.empty()) return 1;
    return found.report.ending == Ending::damaged ? 2 : 0;
}

}  // namespace

int replayCommand(const ReplayRequest& request, Platform& platform) {
    const RunRequest& run = request.run;
    const std::string& path = run.paths.front();
    std::vector<Output> outputs;
    if (!run.svgPath.empty()) outputs.push_back({"--svg", run.svgPath});
    if (!run.tracePath.empty() && run.tracePath != "-") outputs.push_back({"--trace", run.tracePath});
    if (const std::string clash = clashOf(outputs, run.paths, "recording"); !clash.empty()) return usageError(clash);

    const Survey found = survey(run.paths);
    if (refused(found)) {
        return refuse(found.lastPath, found.report.message.empty() ? "the file holds no keyframe to start from" : found.report.message);
    }
    const KeyframeAt& start = keyframeFrom(found, request.fromMs);
    if (start.holdsState && !platform.resumes()) {
        return refuse(path, "the keyframe at +" + std::to_string(start.offsetMs) +
                                " ms holds the plug-in's state, which the shipped drawl.asi cannot take up: replay from it "
                                "with the Linux drawl-sim, or from the recording's start (+0 ms) here");
    }
    RecordingFiles reader(run.paths);
    std::vector<uint8_t> state;
    if (!skipTo(reader, start.number, state)) return refuse(path, "the keyframe to start from cannot be read again");

    TraceFile trace;
    if (!openTrace(run.tracePath, trace)) return usageError("cannot write the trace to " + run.tracePath + ": " + std::strerror(errno));
    std::ostream& report = trace.file == stdout ? std::cerr : std::cout;

    ReplayAnswers exact(reader, start.tickCount, start.offsetMs);
    QuestionAnswers byQuestion(reader, start.tickCount, start.offsetMs);
    RecordingAnswers& answers = request.byQuestion ? static_cast<RecordingAnswers&>(byQuestion) : exact;
    Scenario scenario = replayScenario(found.firstPath, found);
    scenario.durationMs = static_cast<uint32_t>(found.lastOffsetMs + 1);
    WatchOptions watch = run.watch;
    watch.traceFile = trace.file;
    watch.answers = &answers;
    watch.resumeState = state;
    if (trace.file) writeTraceRunStart(trace.file, scenario);
    RunResult result = runWatched(platform, unending(scenario), watch);
    if (trace.file) writeTraceRunEnd(trace.file, result);
    checkTraceWritten(trace.file, run.tracePath, result);
    printReplayReport(report, scenario, found, start, result, request.byQuestion);
    if (run.why.line) printWhy(report, *run.why.line, result, run.why.window);
    report.flush();
    int status = exitStatus(found, result);
    if (!result.speech.empty()) scenario.durationMs = std::max(scenario.durationMs, result.speech.back().offsetMs + 1);
    if (!run.svgPath.empty() && !drawPicture(run.svgPath, scenario, result)) status = 2;
    if (trace.file && (std::fflush(trace.file) != 0 || std::ferror(trace.file))) {
        std::cerr << "drawl-sim: cannot write the trace to " << run.tracePath << "\n";
        status = 2;
    }
    return status;
}

}  // namespace sim
