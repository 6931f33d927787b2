// The answers of a recording, for a replay: every call the plug-in makes is held to the
// recorded one (its function and arguments, pointers as the place they lead to) and answered
// with what the game answered then, both clocks and rand() included; each frame runs at the
// recording's time. At the first call that differs the run fails, saying where.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "emulator/host_answers.h"
#include "record/reader.h"
#include "sim/frame_store.h"
#include "sim/recording_files.h"

namespace sim {

// A call in words, with the game function's public name: "GET_ENTITY_HEALTH(256)".
std::string callText(uint64_t hash, const recording::FunctionShape& shape, std::span<const recording::Argument> arguments);
// A record the plug-in asks for in words, as a difference is reported.
std::string stepText(const recording::Record& step);

// Room for the arguments of one call.
using CallArguments = std::array<recording::Argument, recording::kMostParameters>;

// What a recording answers, frame by frame: the records of the frame the script runs in
// (between two waits), the frame's clocks, and the plug-in's pointers named as the recording
// names them. A frame is read ahead as far as its clocks need; the rest comes from the reader
// as the plug-in asks, compared where the reader decoded it.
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
    SourceEnd sourceEnd() override;

protected:
    // The frame's next record for the plug-in's call to match, valid until it is taken; null
    // when the frame has no more (the recording ends).
    const recording::Record* nextStep();
    void takeStep();
    // Reads the rest of the frame, up to its wait, into held().
    void holdRestOfFrame();
    // The frame's records read ahead.
    const std::vector<recording::Record>& held() const { return held_; }

    // The asked call's arguments as a recording holds them, in `into`: its texts are viewed in
    // the plug-in's memory, while the call is answered.
    std::span<const recording::Argument> askedArguments(const NativeDef& def, const NativeArgs& args,
                                                         CallArguments& into) const;
    // Whether the asked call's arguments are the recorded ones.
    bool asksAsRecorded(const NativeDef& def, const NativeArgs& args, std::span<const recording::Argument> recorded) const;
    // A speech request as a recording holds it, its texts viewed in the plug-in's memory.
    recording::SpeechRecord askedSpeech(const NativeArgs& args) const;
    // Hands `answer` to the plug-in: the result cells (null when the host gave none) and the
    // cells written through its pointers.
    static uint64_t* hand(const NativeDef& def, const NativeArgs& args, const recording::Answer& answer, uint64_t* results);
    // What the replay learns of the peds from an answer: the player's handle, the models the
    // peds are named by.
    static void learnFromAnswer(StandIn& host, uint64_t hash, std::span<const recording::Argument> arguments,
                                const recording::Answer& answer);
    static void namePeds(StandIn& host, std::span<const int32_t> handles);

    uint32_t lastWaitMs_ = 0;  // the wait that ended the frame before
    std::string failure_;

private:
    // A buffer of the plug-in's that a pointer may lead into, by the place the recording names.
    struct KnownCells {
        uintptr_t first = 0;
        size_t count = 0;
        size_t bytes = 0;
        recording::Place place = recording::Place::none;
    };

    // The next record the plug-in asks for, past tick ends and keyframes; false at the end.
    bool readStep(recording::Record& record);
    void hold(const recording::Record& record);
    FrameClock clockOf() const;
    recording::PointerPlace placeOf(uint64_t address) const;
    recording::Argument askedArgument(recording::ArgKind kind, uint64_t pushed) const;

    RecordingFiles& recording_;
    uint64_t startOffsetMs_;
    std::vector<KnownCells> cells_;

    // The frame: what was read ahead (its views lead into the store), and the record read
    // since, while the plug-in's call has not taken it.
    FrameStore store_;
    std::vector<recording::Record> held_;
    size_t taken_ = 0;
    recording::Record live_;
    bool liveGiven_ = false;
    bool frameOver_ = false;  // its wait is read
    bool tickHeld_ = false;   // a tick count and an answered game timer read ahead: the frame's clocks
    bool timerHeld_ = false;
    bool timerAsked_ = false;  // the game timer was asked in the frame

    // The clocks of the frame before, from which a frame without a reading of its own goes on.
    FrameClock last_;
    bool timerKnown_ = false;
};

// A record of the recording kept past its frame, with copies of its texts, to be put in words
// only when a difference is reported. A ped list keeps its capacity alone: its words name
// nothing else.
class HeldStep {
public:
    HeldStep() = default;
    HeldStep(const HeldStep&) = delete;
    HeldStep& operator=(const HeldStep&) = delete;

    void hold(const recording::Record& step);
    // A call, in the words of `shape`; its answer is not held.
    void holdCall(const recording::HostCall& call, const recording::FunctionShape& shape);
    const recording::Record& step() const { return step_; }

private:
    recording::Record step_;
    CallArguments arguments_{};
    std::array<std::string, recording::kMostParameters> texts_;
    std::string line_;
    std::string voice_;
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
    static constexpr size_t kCallsShownBefore = 5;

    struct Said {
        uint64_t frame = 0;
        uint64_t callInFrame = 0;
        HeldStep step;
    };

    // The step the plug-in's next call must match, or null (after a difference was reported)
    // when it is not of kind T; `askedText` puts the asked call in words for the report.
    template <typename T, typename AskedText>
    const T* expect(StandIn& host, const AskedText& askedText);
    // The asked call matched the frame's next record, which it takes: where to hold it.
    HeldStep& matched(const StandIn& host);
    void differs(StandIn& host, const std::string& recorded, const std::string& asked);
    uint64_t* answerSpeech(StandIn& host, const NativeArgs& args, uint64_t* results);

    uint64_t calls_ = 0;
    uint64_t callInFrame_ = 0;
    // The last calls matched, in turn: the one matched n-th in before_[n % kCallsShownBefore].
    std::array<Said, kCallsShownBefore> before_;
    uint64_t matched_ = 0;
    uint64_t globalCell_ = 0;
};

}  // namespace sim
