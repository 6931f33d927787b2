// The answers of a fuzz input. After a header (both clocks' start values and a pool of
// handles), frames come in runs: a control byte says how the clocks move before each frame
// of the run, whether earlier answers carry over, and how many frames the run has; then come
// the answers, each read the first time its question is asked in a frame.
#pragma once

#include "fuzz/fuzz_host.h"

namespace fuzz {

// The control byte of a run of frames.
struct RunControl {
    static constexpr uint8_t kGameStepShift = 0;  // two bits each: standard, stall, jump, standard
    static constexpr uint8_t kTickStepShift = 2;
    static constexpr uint8_t kCarry = 1 << 4;
    static constexpr uint8_t kRepeatShift = 5;  // 0..6: 1..7 frames; 7: 8 + the next byte
    static constexpr uint8_t kLongRun = 7;
    static constexpr size_t kMaxPool = 16;
};

ClockStep clockStepOf(uint8_t code);
uint8_t clockStepCode(ClockStep step);

class InputAnswers : public AnswerSource {
public:
    InputAnswers(const uint8_t* data, size_t size) : in_(data, size) {}

    RunStart start() override;
    bool beginFrame(const FrameContext& context, FrameSteps& steps) override;
    Cells answer(const Question& question, const std::vector<uint64_t>&, const Cells*) override {
        return readCells(in_, pool_, question.text);
    }
    PedList pedList(int32_t capacity, const PedList*) override { return readPedList(in_, pool_, capacity); }
    Cells global(int32_t, const Cells*) override { return readCells(in_, pool_, {}); }
    int32_t crtRand() override { return readRand(in_); }

private:
    InputStream in_;
    std::vector<int32_t> pool_;
    FrameSteps steps_;
    uint32_t framesLeft_ = 0;
};

}  // namespace fuzz
