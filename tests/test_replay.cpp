// The replay over a recording written here, shorter than any the plug-in would make: two
// frames that answer the game timer alone, the second ending in a wait the plug-in does not
// ask. The exact replay stops at the first call the recording does not hold; the replay by
// question answers the rest zero, lists it and says where the waits part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/linux/linux_platform.h"
#include "record/recording_file.h"
#include "record/writer.h"
#include "sim/question_answers.h"
#include "sim/recording_files.h"
#include "sim/replay_answers.h"

namespace {

namespace fs = std::filesystem;

constexpr const GameFunction& kGameTimer = kGameFunctions[rowNamed("GET_GAME_TIMER")];

// Writes the recording into a folder of its own; its files.
std::vector<std::string> writeShortRecording(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("drawl-replay-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    recording::RecordingFile files(folder.string());
    recording::WriterSettings settings;
    settings.drawlVersion = "0.9.0";
    recording::Writer writer(files, settings);
    writer.keyframe(1000, {2026, 3, 12, 20, 15, 44}, {});
    for (const auto& [timer, wait] : std::vector<std::pair<uint32_t, uint32_t>>{{5000, 0}, {5017, 1000}}) {
        recording::Answer answer;
        answer.count = 1;
        answer.cells[0] = timer;
        writer.call(kGameTimer, {}, answer);
        writer.scriptWait(wait);
    }
    writer.finish();
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(folder)) paths.push_back(entry.path().string());
    return paths;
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
    const sim::RunResult result = replay<sim::ReplayAnswers>(writeShortRecording("exact"));
    EXPECT_NE(result.error.find("differs from the recording at frame 0 (tick 0, +0 ms, game timer 5000), call 2 of the "
                                "frame and 2 of the replay:\n    recorded: scriptWait(0)\n    asked:    PLAYER_PED_ID()\n"
                                "  the calls just before, as recorded:\n    frame 0 call 1: GET_GAME_TIMER()\n"),
              std::string::npos)
        << result.error;
}

TEST(Replay, ByQuestionAnswersWhatTheFrameNeverAnsweredZeroAndListsIt) {
    const sim::RunResult result = replay<sim::QuestionAnswers>(writeShortRecording("by-question"));
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(hasNote(result, "APPROXIMATE"));
    EXPECT_TRUE(hasNote(result, "  PLAYER_PED_ID(): asked "));
    EXPECT_FALSE(hasNote(result, "GET_GAME_TIMER"));
    EXPECT_TRUE(hasNote(result, "the plug-in's waits no longer line up with the recording's from frame 1 (tick 1, +17 ms): "
                                "recorded scriptWait(1000), asked scriptWait(0) (1 waits apart in all)"));
}

TEST(Replay, ARecordingOfAnotherVersionSaysBoth) {
    const sim::RecordingFiles recording(writeShortRecording("version"));
    EXPECT_NE(recording.versionNote().find("0.9.0"), std::string::npos) << recording.versionNote();
    EXPECT_EQ(recording.header().drawlVersion, "0.9.0");
}

}  // namespace
