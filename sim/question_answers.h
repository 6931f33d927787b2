// The answers of a recording for a plug-in that has changed since it was made: each question
// is answered from the recording's answers to that same question in the same frame (the
// stretch between two waits), the random draws, rand() values and tick counts by their order
// in the frame. A question the recording never answered in the frame is answered zero (a
// tick count by the frame's clock) and counted; a wait that is not the recorded one is noted.
// The result is approximate: the world does not answer what it was never asked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/replay_answers.h"

namespace sim {

class QuestionAnswers : public RecordingAnswers {
public:
    using RecordingAnswers::RecordingAnswers;

    bool nextFrame(StandIn& host, FrameClock& clock) override;
    uint64_t* answerCall(StandIn& host, const NativeDef& def, const NativeArgs& args, uint64_t* results) override;
    uint64_t* answerGlobal(StandIn& host, int32_t index) override;
    int32_t answerPeds(StandIn& host, int32_t* peds, int32_t capacity) override;
    uint32_t answerTickCount(StandIn& host) override;
    int32_t answerRand(StandIn& host) override;
    void waitAsked(StandIn& host, uint32_t milliseconds) override;
    std::vector<std::string> notes() const override;

private:
    // The frame's answers to one question, in order; the last one stands for any further ask.
    template <typename T>
    struct Answers {
        std::vector<const T*> given;
        size_t next = 0;
        const T* take() { return given.empty() ? nullptr : given[std::min(next++, given.size() - 1)]; }
    };
    // Draws come in order, each once.
    template <typename T>
    struct Draws {
        std::vector<T> given;
        size_t next = 0;
        const T* take() { return next < given.size() ? &given[next++] : nullptr; }
    };

    void indexFrame();
    void unanswered(const std::string& question) { ++unanswered_[question]; }

    std::map<std::string, Answers<recording::HostCall>> calls_;
    std::map<int32_t, Answers<recording::GlobalRead>> globals_;
    std::map<int32_t, Answers<recording::PedList>> peds_;
    Draws<uint64_t> randomInts_;
    Draws<int32_t> rands_;
    Draws<uint32_t> tickCounts_;
    std::vector<uint32_t> waits_;  // the frame's recorded waits, in order
    size_t waitsAsked_ = 0;

    std::map<std::string, uint64_t> unanswered_;  // each question never answered in its frame, how often asked
    uint64_t waitsApart_ = 0;
    std::string firstWaitApart_;
    uint64_t globalCell_ = 0;
};

}  // namespace sim
