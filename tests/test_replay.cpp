// The replay over recordings written here, shorter than any the plug-in would make. The exact
// replay stops at the first call the recording does not hold, says it and the recorded one in
// words, and the calls just before it; the replay by question answers the rest zero, lists it
// and says where the waits part.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "emulator/linux/linux_platform.h"
#include "emulator/stand_in.h"
#include "record/recording_file.h"
#include "record/writer.h"
#include "sim/question_answers.h"
#include "sim/recording_files.h"
#include "sim/replay_answers.h"

namespace {

namespace fs = std::filesystem;

constexpr const GameFunction& kGameTimer = kGameFunctions[rowNamed("GET_GAME_TIMER")];

recording::Answer answerOf(uint64_t cell) {
    recording::Answer answer;
    answer.count = 1;
    answer.cells[0] = cell;
    return answer;
}

// A recording's folder, of this process alone (the tests run side by side), gone with it.
struct RecordingFolder {
    fs::path path;
    std::vector<std::string> files;
    explicit RecordingFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("drawl-replay-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~RecordingFolder() { fs::remove_all(path); }
};

// Writes a recording into a folder of its own, from a keyframe at tick count 1000 on.
std::unique_ptr<RecordingFolder> writeRecording(const std::string& name, const std::function<void(recording::Writer&)>& write) {
    auto folder = std::make_unique<RecordingFolder>(name);
    recording::RecordingFile files(folder->path.string());
    recording::WriterSettings settings;
    settings.drawlVersion = "0.9.0";
    recording::Writer writer(files, settings);
    writer.keyframe(1000, {2026, 3, 12, 20, 15, 44}, {});
    write(writer);
    writer.finish();
    for (const auto& entry : fs::directory_iterator(folder->path)) folder->files.push_back(entry.path().string());
    return folder;
}

// Two frames that answer the game timer alone, the second ending in a wait the plug-in does
// not ask.
std::unique_ptr<RecordingFolder> writeShortRecording(const std::string& name) {
    return writeRecording(name, [](recording::Writer& writer) {
        for (const auto& [timer, wait] : std::vector<std::pair<uint32_t, uint32_t>>{{5000, 0}, {5017, 1000}}) {
            writer.call(kGameTimer, {}, answerOf(timer));
            writer.scriptWait(wait);
        }
    });
}

// Replays the recording with answers of kind T from its first keyframe.
template <typename T>
sim::RunResult replay(const std::vector<std::string>& paths) {
    sim::RecordingFiles recording(paths);
    recording::Record record;
    EXPECT_TRUE(recording.next(record) && std::holds_alternative<recording::Keyframe>(record));
    T answers(recording, 1000, 0);
    sim::Stage stage;
    stage.durationMs = UINT32_MAX;
    sim::RunOptions options;
    options.answers = &answers;
    sim::LinuxPlatform platform;
    return platform.run(stage, options);
}

bool hasNote(const sim::RunResult& result, const std::string& text) {
    return std::any_of(result.notes.begin(), result.notes.end(),
                       [&](const std::string& note) { return note.find(text) != std::string::npos; });
}

TEST(Replay, StopsAtTheFirstCallTheRecordingDoesNotHoldAndSaysWhere) {
    const sim::RunResult result = replay<sim::ReplayAnswers>(writeShortRecording("exact")->files);
    EXPECT_NE(result.error.find("differs from the recording at frame 0 (tick 0, +0 ms, game timer 5000), call 2 of the "
                                "frame and 2 of the replay:\n    recorded: scriptWait(0)\n    asked:    PLAYER_PED_ID()\n"
                                "  the calls just before, as recorded:\n    frame 0 call 1: GET_GAME_TIMER()\n"),
              std::string::npos)
        << result.error;
}

TEST(Replay, ByQuestionAnswersWhatTheFrameNeverAnsweredZeroAndListsIt) {
    const sim::RunResult result = replay<sim::QuestionAnswers>(writeShortRecording("by-question")->files);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(hasNote(result, "APPROXIMATE"));
    EXPECT_TRUE(hasNote(result, "  PLAYER_PED_ID(): asked "));
    EXPECT_FALSE(hasNote(result, "GET_GAME_TIMER"));
    EXPECT_TRUE(hasNote(result, "the plug-in's waits no longer line up with the recording's from frame 1 (tick 1, +17 ms): "
                                "recorded scriptWait(1000), asked scriptWait(0) (1 waits apart in all)"));
}

TEST(Replay, ARecordingOfAnotherVersionSaysBoth) {
    const sim::RecordingFiles recording(writeShortRecording("version")->files);
    EXPECT_NE(recording.versionNote().find("0.9.0"), std::string::npos) << recording.versionNote();
    EXPECT_EQ(recording.header().drawlVersion, "0.9.0");
}

// --- The exact replay's differences, asked by hand

constexpr const GameFunction& kInCombat = kGameFunctions[rowNamed("IS_PED_IN_COMBAT")];
constexpr const GameFunction& kHashKey = kGameFunctions[rowNamed("GET_HASH_KEY")];
constexpr std::array<uint64_t, 6> kSpeechConstants = {0, 1, 0, 0x67F3AB43, 0, 1};
constexpr const char* kSpeechWords =
    "PLAY_PED_AMBIENT_SPEECH_NATIVE(256, &elsewhere: \"FIGHT_WON\" in \"0041_P_M_ONE\", constants 0x0 0x1 0x0 0x67F3AB43 "
    "0x0 0x1)";

recording::Argument value(uint64_t v) { return {v, {}, {}}; }
recording::Argument text(std::string_view t) { return {0, t, {}}; }

// Three frames: the last one, in a chunk of its own, cut short before its wait. The first
// records of a frame up to its tick count and its game timer are read ahead, the rest as asked.
std::unique_ptr<RecordingFolder> writeThreeFrames() {
    return writeRecording("three-frames", [](recording::Writer& w) {
        const recording::Argument player[] = {value(256), value(0)};
        w.call(kGameTimer, {}, answerOf(5000));
        w.tickCount(1000);
        w.call(kInCombat, player, answerOf(1));
        w.scriptWait(0);
        w.tickCount(1017);
        const int32_t handles[] = {256, 300};
        w.pedList({1024, 2, handles});
        w.globalRead({11170, false, 4});
        w.rand(77);
        w.speech({256, {recording::Place::elsewhere, 0}, "FIGHT_WON", "0041_P_M_ONE", kSpeechConstants});
        const recording::Argument gang[] = {text("REL_GANG_DUTCHS")};
        w.call(kHashKey, gang, answerOf(0x3D714F12));
        w.call(kGameTimer, {}, answerOf(5017));
        w.scriptWait(0);
        w.closeChunk();
        w.tickCount(1034);
        const recording::Argument other[] = {text("ZZZZ_OTHER_TEXT")};
        w.call(kHashKey, other, answerOf(7));
        w.call(kGameTimer, {}, answerOf(5034));
        w.call(kInCombat, player, answerOf(0));
    });
}

// What the plug-in asks, as the replay's answers take it, and the words of the record it matches.
struct Ask {
    std::function<void(sim::ReplayAnswers&, sim::StandIn&)> ask;
    std::string words;
};

// `holds`: what the arguments lead to, kept as long as the ask.
Ask call(const GameFunction& function, sim::NativeArgs args, std::string words, std::shared_ptr<const void> holds = {}) {
    return {[&function, args, holds](sim::ReplayAnswers& answers, sim::StandIn& host) {
                uint64_t results[4] = {};
                answers.answerCall(host, *sim::findNative(function.hash), args, results);
            },
            std::move(words)};
}
uint64_t textArgument(const char* text) { return reinterpret_cast<uintptr_t>(text); }
Ask inCombat(uint64_t ped, uint64_t target) {
    return call(kInCombat, {ped, target}, "IS_PED_IN_COMBAT(" + std::to_string(ped) + ", " + std::to_string(target) + ")");
}
Ask hashKey(const char* name) { return call(kHashKey, {textArgument(name)}, "GET_HASH_KEY(\"" + std::string(name) + "\")"); }
Ask gameTimer() { return call(kGameTimer, {}, "GET_GAME_TIMER()"); }
Ask tickCount() {
    return {[](sim::ReplayAnswers& answers, sim::StandIn& host) { answers.answerTickCount(host); }, "GetTickCount()"};
}
Ask randDraw() { return {[](sim::ReplayAnswers& answers, sim::StandIn& host) { answers.answerRand(host); }, "rand()"}; }
Ask global(int32_t index) {
    return {[index](sim::ReplayAnswers& answers, sim::StandIn& host) { answers.answerGlobal(host, index); },
            "getGlobalPtr(" + std::to_string(index) + ")"};
}
Ask peds(int32_t capacity) {
    return {[capacity](sim::ReplayAnswers& answers, sim::StandIn& host) {
                std::vector<int32_t> room(static_cast<size_t>(capacity));
                answers.answerPeds(host, room.data(), capacity);
            },
            "worldGetAllPeds(capacity " + std::to_string(capacity) + ")"};
}
// A wait that ends the frame takes the next one up.
Ask wait(uint32_t milliseconds) {
    return {[milliseconds](sim::ReplayAnswers& answers, sim::StandIn& host) {
                answers.waitAsked(host, milliseconds);
                if (answers.failure().empty()) host.passWait();
            },
            "scriptWait(" + std::to_string(milliseconds) + ")"};
}
Ask speech(const char* line) {
    // The request lies on the heap: its place is elsewhere than the plug-in's cells or stack.
    const auto request = std::make_shared<std::array<uint64_t, 8>>();
    (*request)[0] = textArgument(line);
    (*request)[1] = textArgument("0041_P_M_ONE");
    std::copy(kSpeechConstants.begin(), kSpeechConstants.end(), request->begin() + 2);
    std::string words = kSpeechWords;
    words.replace(words.find("FIGHT_WON"), std::string_view("FIGHT_WON").size(), line);
    return call(kGameFunctions[rowNamed("PLAY_PED_AMBIENT_SPEECH_NATIVE")], {256, reinterpret_cast<uintptr_t>(request->data())},
                words, request);
}

// Every ask of the recording in order, each matching its record.
std::vector<Ask> theRecordedAsks() {
    return {gameTimer(), tickCount(), inCombat(256, 0), wait(0),
            tickCount(), peds(1024), global(11170), randDraw(), speech("FIGHT_WON"), hashKey("REL_GANG_DUTCHS"), gameTimer(),
            wait(0), tickCount(), hashKey("ZZZZ_OTHER_TEXT"), gameTimer(), inCombat(256, 0)};
}

// Where each ask lies: its frame, its number in the frame, and the frame's clocks in words.
struct AskedAt {
    uint64_t frame;
    uint64_t callInFrame;
    std::string clocks;
};
std::vector<AskedAt> placesOf(const std::vector<Ask>& asks) {
    const char* const clocks[] = {"tick 0, +0 ms, game timer 5000", "tick 0, +17 ms, game timer 5017",
                                  "tick 0, +34 ms, game timer 5034"};
    std::vector<AskedAt> places;
    uint64_t frame = 0, call = 0;
    for (const Ask& ask : asks) {
        places.push_back({frame, ++call, clocks[frame]});
        if (ask.words.rfind("scriptWait", 0) == 0) ++frame, call = 0;
    }
    places.push_back({frame, call + 1, clocks[frame]});
    return places;
}

// The failure of a replay that asks the recording's asks up to `at`, then `deviation`.
std::string failureOf(size_t at, const Ask& deviation) {
    const std::unique_ptr<RecordingFolder> folder = writeThreeFrames();
    sim::RecordingFiles recording(folder->files);
    recording::Record record;
    EXPECT_TRUE(recording.next(record) && std::holds_alternative<recording::Keyframe>(record));
    sim::ReplayAnswers answers(recording, 1000, 0);
    sim::Stage stage;
    sim::StandIn host(stage);
    host.setAnswers(&answers);
    EXPECT_TRUE(host.enterFirstFrame());
    const std::vector<Ask> asks = theRecordedAsks();
    for (size_t i = 0; i < at; ++i) {
        asks[i].ask(answers, host);
        EXPECT_EQ(answers.failure(), "") << "ask " << i << ": " << asks[i].words;
    }
    deviation.ask(answers, host);
    return answers.failure();
}

// The message a deviation at ask `at` gives: where, both calls in words, and the five asks
// matched just before it as recorded.
std::string expectedFailure(size_t at, const std::string& recorded, const std::string& asked) {
    const std::vector<Ask> asks = theRecordedAsks();
    const std::vector<AskedAt> places = placesOf(asks);
    const AskedAt& here = places[at];
    std::string text = "the plug-in's call differs from the recording at frame " + std::to_string(here.frame) + " (" +
                       here.clocks + "), call " + std::to_string(here.callInFrame) + " of the frame and " +
                       std::to_string(at + 1) + " of the replay:\n    recorded: " + recorded + "\n    asked:    " + asked + "\n";
    if (at > 0) text += "  the calls just before, as recorded:\n";
    for (size_t i = at - std::min<size_t>(at, 5); i < at; ++i) {
        text += "    frame " + std::to_string(places[i].frame) + " call " + std::to_string(places[i].callInFrame) + ": " +
                asks[i].words + "\n";
    }
    return text;
}

TEST(Replay, EveryAskOfTheRecordingMatchesItsRecord) {
    const std::vector<Ask> asks = theRecordedAsks();
    EXPECT_EQ(failureOf(asks.size() - 1, asks.back()), "");
}

TEST(Replay, ADifferenceSaysBothCallsInWordsAndTheFiveBeforeAcrossFramesAndChunks) {
    const size_t end = theRecordedAsks().size();
    struct Case {
        const char* what;
        size_t at;
        Ask asked;
        std::string recorded;
    };
    const Case cases[] = {
        {"another ped", 15, inCombat(257, 0), "IS_PED_IN_COMBAT(256, 0)"},
        {"another second argument", 15, inCombat(256, 1), "IS_PED_IN_COMBAT(256, 0)"},
        {"another function", 15, gameTimer(), "IS_PED_IN_COMBAT(256, 0)"},
        {"a wait for a call", 15, wait(0), "IS_PED_IN_COMBAT(256, 0)"},
        {"another text", 13, hashKey("ZZZZ_OTHER_TEXU"), "GET_HASH_KEY(\"ZZZZ_OTHER_TEXT\")"},
        {"a shorter text", 13, hashKey("ZZZZ_OTHER_TEX"), "GET_HASH_KEY(\"ZZZZ_OTHER_TEXT\")"},
        {"a call for the tick count after a chunk", 12, inCombat(256, 0), "GetTickCount()"},
        {"another capacity", 5, peds(512), "worldGetAllPeds(capacity 1024)"},
        {"another global", 6, global(11171), "getGlobalPtr(11170)"},
        {"rand() for a global", 6, randDraw(), "getGlobalPtr(11170)"},
        {"another line", 8, speech("FIGHT_LOST"), kSpeechWords},
        {"a longer wait", 11, wait(1000), "scriptWait(0)"},
        {"a tick count for the game timer", 0, tickCount(), "GET_GAME_TIMER()"},
        {"past the recording's end", end, wait(0), "nothing more: the recording ends here"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.at, c.asked), expectedFailure(c.at, c.recorded, c.asked.words)) << c.what;
    }
}

}  // namespace
