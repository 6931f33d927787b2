// The answers of a recording, for a replay: every call the plug-in makes is held to the
// recorded one (its function and arguments, pointers as the place they lead to) and answered
// with what the game answered then, both clocks and rand() included; each frame runs at the
// recording's time. At the first call that differs the run fails, saying where.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "emulator/host_answers.h"
#include "record/reader.h"
#include "sim/recording_files.h"

namespace sim {

// The records of one frame, held past the reader's next record.
struct RecordedArgument {
    uint64_t value = 0;
    std::string text;
    recording::PointerPlace to;
    friend bool operator==(const RecordedArgument&, const RecordedArgument&) = default;
};

struct RecordedCall {
    uint64_t hash = 0;
    recording::FunctionShape shape;
    std::vector<RecordedArgument> arguments;
    recording::Answer answer;
};

struct RecordedPeds {
    int32_t capacity = 0;
    int32_t count = 0;
    std::vector<int32_t> handles;
};

struct RecordedSpeech {
    int32_t speaker = 0;
    recording::PointerPlace record;
    std::string line;
    std::string voice;
    std::array<uint64_t, 6> constants{};
    friend bool operator==(const RecordedSpeech&, const RecordedSpeech&) = default;
};

using RecordedStep = std::variant<RecordedCall, RecordedPeds, recording::GlobalRead, recording::TickCount,
                                  recording::RandValue, recording::ScriptWait, RecordedSpeech>;

// A call in words, with the game function's public name: "GET_ENTITY_HEALTH(256)".
std::string callText(uint64_t hash, const recording::FunctionShape& shape, const std::vector<RecordedArgument>& arguments);

// What a recording answers, frame by frame: the records of the frame the script runs in
// (between two waits), the frame's clocks, and the plug-in's pointers named as the recording
// names them.
class RecordingAnswers : public HostAnswers {
public:
    // `recording` stands just past the keyframe the replay starts from: its tick count, at
    // `keyframeOffsetMs` of game time since the recording's first keyframe.
    RecordingAnswers(RecordingFiles& recording, uint32_t keyframeTickCount, uint64_t keyframeOffsetMs);

    void pluginLoaded(const PluginLoader& loader) override;
    bool nextFrame(StandIn& host, FrameClock& clock) override;
    // The speech request, once answered, is the stand-in's to check and keep.
    bool playedByStandIn(const NativeDef& def) const override;
    const std::string& failure() const override { return failure_; }

protected:
    // The asked call's arguments, and a speech request, as a recording holds them.
    std::vector<RecordedArgument> askedArguments(const NativeDef& def, const NativeArgs& args) const;
    RecordedSpeech askedSpeech(const NativeArgs& args) const;
    // Hands `answer` to the plug-in: the result cells (null when the host gave none) and the
    // cells written through its pointers.
    static uint64_t* hand(const NativeDef& def, const NativeArgs& args, const recording::Answer& answer, uint64_t* results);
    // What the replay learns of the peds from an answer: the player's handle, the models the
    // peds are named by.
    static void learnFromAnswer(StandIn& host, uint64_t hash, const std::vector<RecordedArgument>& arguments,
                                const recording::Answer& answer);
    static void namePeds(StandIn& host, const std::vector<int32_t>& handles);

    std::deque<RecordedStep> frame_;  // what is left of the frame's records
    uint32_t lastWaitMs_ = 0;         // the wait that ended the frame before
    std::string failure_;

private:
    void readFrame();
    FrameClock clockOf() const;
    recording::PointerPlace placeOf(uint64_t address) const;

    RecordingFiles& recording_;
    std::vector<NamedCells> cells_;
    // The clocks of the frame before, from which a frame without a reading of its own goes on.
    FrameClock last_;
    bool timerKnown_ = false;
};

// The exact replay: every call the plug-in makes must be the recorded one, in order.
class ReplayAnswers : public RecordingAnswers {
public:
    using RecordingAnswers::RecordingAnswers;

    bool nextFrame(StandIn& host, FrameClock& clock) override;
    uint64_t* answerCall(StandIn& host, const NativeDef& def, const NativeArgs& args, uint64_t* results) override;
    uint64_t* answerGlobal(StandIn& host, int32_t index) override;
    int32_t answerPeds(StandIn& host, int32_t* peds, int32_t capacity) override;
    uint32_t answerTickCount(StandIn& host) override;
    int32_t answerRand(StandIn& host) override;
    void waitAsked(StandIn& host, uint32_t milliseconds) override;

private:
    struct Said {
        uint64_t frame;
        uint64_t callInFrame;
        std::string call;
    };

    // The step the plug-in's next call must match, or null (after a difference was reported)
    // when it is not of kind T.
    template <typename T>
    const T* expect(StandIn& host, const std::string& asked);
    void matched(const StandIn& host, const std::string& call);
    void differs(StandIn& host, const std::string& recorded, const std::string& asked);
    uint64_t* answerSpeech(StandIn& host, const NativeArgs& args, uint64_t* results);

    uint64_t calls_ = 0;
    uint64_t callInFrame_ = 0;
    std::deque<Said> before_;
    uint64_t globalCell_ = 0;
};

}  // namespace sim
