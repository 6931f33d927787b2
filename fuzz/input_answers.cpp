/*
 * Decodes a fuzz input front to back. start reads the header once, then beginFrame reads a control
 * byte whenever the last run of frames is used up. The answers in between come from the same
 * stream, so the order of reads is the format.
 */
#include "fuzz/input_answers.h"

namespace fuzz {

ClockStep clockStepOf(uint8_t code) {
    switch (code & 3) {
        case 1: return ClockStep::stall;
        case 2: return ClockStep::jump;
        default: return ClockStep::standard;
    }
}

uint8_t clockStepCode(ClockStep step) {
    switch (step) {
        case ClockStep::stall: return 1;
        case ClockStep::jump: return 2;
        case ClockStep::standard: return 0;
    }
    return 0;
}

RunStart InputAnswers::start() {
    RunStart start;
    start.gameTimerStart = in_.u32();
    start.tickCountStart = in_.u32();
    const size_t poolSize = in_.byte() % (RunControl::kMaxPool + 1);
    for (size_t i = 0; i < poolSize; ++i) {
        // The pool is still being read, so its own handles are decoded against an empty one.
        const Cells handle = readCells(in_, {}, {});
        start.pool.push_back(static_cast<int32_t>(handle.cell[0]));
    }
    pool_ = start.pool;
    return start;
}

// A control byte of 0x45 gives 3 frames (0x45 >> 5 is 2) with both clocks stalled and nothing
// carried. The input's end is looked at only between runs, so it does not cut a run short here.
bool InputAnswers::beginFrame(const FrameContext&, FrameSteps& steps) {
    if (framesLeft_ == 0) {
        if (in_.exhausted()) return false;
        const uint8_t control = in_.byte();
        const uint8_t repeat = control >> RunControl::kRepeatShift;
        framesLeft_ = repeat == RunControl::kLongRun ? 8u + in_.byte() : 1u + repeat;
        steps_.game = clockStepOf(control >> RunControl::kGameStepShift);
        steps_.tick = clockStepOf(control >> RunControl::kTickStepShift);
        steps_.carry = (control & RunControl::kCarry) != 0;
        steps_.gameJump = steps_.game == ClockStep::jump ? in_.u32() : 0;
        steps_.tickJump = steps_.tick == ClockStep::jump ? in_.u32() : 0;
    }
    --framesLeft_;
    steps = steps_;
    return true;
}

}  // namespace fuzz
