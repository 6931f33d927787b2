#include "fuzz/scenario_answers.h"

#include <algorithm>

#include "fuzz/input_answers.h"

namespace fuzz {

namespace {

constexpr uint32_t kUnwritten = kPoisonHandleBase;  // no answer ever holds it
constexpr uint32_t kMaxRun = 8 + 255;

// `frames` must be 1 to kMaxRun, as a control byte can name no other length. 3 frames put 2 in the
// top three bits; 20 frames put 7 there and add a byte of 12, which the reader turns back into 8 +
// 12.
void spellControl(OutputStream& out, uint8_t control, uint32_t frames) {
    if (frames <= RunControl::kLongRun) {
        out.byte(static_cast<uint8_t>(control | (frames - 1) << RunControl::kRepeatShift));
        return;
    }
    out.byte(static_cast<uint8_t>(control | RunControl::kLongRun << RunControl::kRepeatShift));
    out.byte(static_cast<uint8_t>(frames - 8));
}

}  // namespace

ScenarioAnswers::ScenarioAnswers(const sim::Scenario& scenario, const PluginUnderTest& plugin)
    : scenario_(scenario), standIn_(scenario) {
    standIn_.setSpeechRecords(plugin.mainRecord, plugin.secondRecord);
}

RunStart ScenarioAnswers::start() {
    // This comes before the clocks and the peds are read, so that the header describes the world
    // the first frame is played in: beginFrame does not advance it for frame 0.
    standIn_.applyDueChanges();
    RunStart start{standIn_.gameTimer(), standIn_.tickCount(), {}};
    start.pool.push_back(standIn_.world().player.handle);
    for (const sim::SimPed& ped : standIn_.world().peds) {
        if (start.pool.size() < RunControl::kMaxPool) start.pool.push_back(ped.handle);
    }
    pool_ = start.pool;
    header_.u32(start.gameTimerStart);
    header_.u32(start.tickCountStart);
    // The player and at most 15 peds make no more than kMaxPool handles, so the reader's remainder
    // by 17 leaves the count as it is.
    header_.byte(static_cast<uint8_t>(pool_.size()));
    for (int32_t handle : pool_) {
        Cells cells;
        cells.cell[0] = static_cast<uint32_t>(handle);
        // Spelt against an empty pool, because the reader has none yet when it gets to these
        // handles.
        writeCells(header_, cells, {}, {});
    }
    return start;
}

// The stand-in lets the world run on until the script's wait is over, one frame for a
// wait of 0, and the clocks take the step it took.
bool ScenarioAnswers::beginFrame(const FrameContext& context, FrameSteps& steps) {
    if (context.frame > 0) {
        const uint64_t waitEnd = standIn_.offsetMs() + context.waitMs;
        do standIn_.advanceFrame();
        while (standIn_.offsetMs() < waitEnd);
    }
    if (standIn_.offsetMs() >= scenario_.durationMs || !standIn_.error().empty()) return false;
    const uint32_t step = static_cast<uint32_t>(standIn_.offsetMs() - lastOffsetMs_);
    lastOffsetMs_ = standIn_.offsetMs();
    // Each clock is judged by its own offset, since a standard frame is 16 or 17 ms depending on
    // it. A step of 50 ms is a jump for both clocks, and a step of 0 stalls both.
    auto stepOf = [&](uint32_t offset) {
        if (step == 0) return ClockStep::stall;
        return step == standardFrameMs(offset) ? ClockStep::standard : ClockStep::jump;
    };
    steps.game = stepOf(context.gameOffset);
    steps.tick = stepOf(context.tickOffset);
    steps.gameJump = steps.tickJump = step;
    steps.carry = false;  // every question is asked of the world; endFrame decides the spelling

    Frame frame;
    frame.control = static_cast<uint8_t>(clockStepCode(steps.game) << RunControl::kGameStepShift |
                                          clockStepCode(steps.tick) << RunControl::kTickStepShift);
    // The game clock's jump goes before the tick clock's, the order in which
    // InputAnswers::beginFrame reads them.
    if (steps.game == ClockStep::jump) frame.jumps.push_back(step);
    if (steps.tick == ClockStep::jump) frame.jumps.push_back(step);
    frames_.push_back(std::move(frame));
    return true;
}

// The bit waits until the frame is over, because a single repeated question with a changed answer,
// even the last one, rules out carrying for the whole frame.
void ScenarioAnswers::endFrame() {
    Frame& frame = frames_.back();
    if (frame.carries) frame.control |= RunControl::kCarry;
}

// Say A and B were answered in an earlier frame and C is new. If A and B get the same answers
// again, the frame needs only C's bytes; if B's answer has changed, it needs those of A, B and C,
// in the order asked.
void ScenarioAnswers::note(const std::vector<uint8_t>& spelt, bool repeated, bool same) {
    Frame& frame = frames_.back();
    frame.all.append(spelt);
    if (!repeated) frame.fresh.append(spelt);
    if (repeated && !same) frame.carries = false;
}

Cells ScenarioAnswers::call(uint64_t hash, const std::vector<uint64_t>& args) {
    standIn_.nativeInit(hash);
    for (uint64_t arg : args) standIn_.nativePush64(arg);
    const uint64_t* results = standIn_.nativeCall();
    Cells cells;
    cells.null = results == nullptr;
    if (results) std::copy(results, results + 4, cells.cell);
    return cells;
}

// A native that writes through a pointer writes into cells of ours first, so what it
// wrote, or that it wrote nothing, can be spelt.
Cells ScenarioAnswers::answer(const Question& question, const std::vector<uint64_t>& args, const Cells* earlier) {
    std::vector<uint64_t> asked = args;
    uint64_t written[4] = {kUnwritten, kUnwritten, kUnwritten, kUnwritten};
    PointerUse use = PointerUse::none;
    for (size_t i = 0; i < asked.size(); ++i) {
        const PointerUse argUse = pointerUse(question.hash, i);
        // A text is read by the native, not written to, so its pointer is passed on as it is.
        if (argUse == PointerUse::none || argUse == PointerUse::text) continue;
        use = argUse;
        asked[i] = reinterpret_cast<uintptr_t>(written);
    }
    Cells cells = call(question.hash, asked);
    if (use != PointerUse::none) {
        cells = Cells{};
        // If the first cell still holds the filler, the native wrote nothing, which is spelt as a
        // null answer.
        cells.null = static_cast<uint32_t>(written[0]) == kUnwritten;
        if (!cells.null) std::copy(std::begin(written), std::end(written), cells.cell);
        // Outside an impact point the answer is one 32-bit value. The other cells still hold the
        // filler and are cleared, so that they reach neither the spelling nor the comparison with
        // the earlier answer.
        if (use != PointerUse::impactPoint) cells.cell[0] = static_cast<uint32_t>(cells.cell[0]);
        if (use != PointerUse::impactPoint) cells.cell[1] = cells.cell[2] = cells.cell[3] = 0;
        if (use == PointerUse::impactPoint) cells.cell[3] = 0;
    }
    OutputStream spelt;
    writeCells(spelt, cells, pool_, question.text);
    // A draw counts as new even when it repeats its last value, because the host asks for it again
    // in a frame that carries.
    const bool carried = earlier && !drawnAfresh(question.hash);
    note(spelt.bytes(), carried, carried && *earlier == cells);
    return cells;
}

PedList ScenarioAnswers::pedList(int32_t capacity, const PedList* earlier) {
    std::vector<int32_t> peds(static_cast<size_t>(std::max(capacity, 0)), static_cast<int32_t>(kUnwritten));
    PedList list;
    list.reported = standIn_.worldGetAllPeds(peds.data(), capacity);
    // The handles are counted by the cells written, up to the first one still holding the filler;
    // the number the call returned is kept apart in `reported`.
    for (int32_t handle : peds) {
        if (static_cast<uint32_t>(handle) == kUnwritten) break;
        list.handles.push_back(handle);
    }
    OutputStream spelt;
    writePedList(spelt, list, pool_, capacity);
    note(spelt.bytes(), earlier != nullptr, earlier && *earlier == list);
    return list;
}

Cells ScenarioAnswers::global(int32_t index, const Cells* earlier) {
    const uint64_t* cell = standIn_.getGlobalPtr(index);
    Cells cells;
    cells.null = cell == nullptr;
    if (cell) cells.cell[0] = *cell;
    OutputStream spelt;
    writeCells(spelt, cells, pool_, {});
    note(spelt.bytes(), earlier != nullptr, earlier && *earlier == cells);
    return cells;
}

int32_t ScenarioAnswers::crtRand() {
    const int32_t value = standIn_.crtRand();
    OutputStream spelt;
    writeRand(spelt, value);
    // Noted as not repeated, so the value is spelt in a carrying frame too.
    note(spelt.bytes(), false, false);
    return value;
}

// The arguments go through unchanged, pointers included, and nothing is noted: InputAnswers reads
// no bytes for an effect.
void ScenarioAnswers::effect(const std::vector<uint64_t>& args, uint64_t hash) { call(hash, args); }

// Frames whose clocks move alike and that carry (or do not) alike share one control byte.
std::vector<uint8_t> ScenarioAnswers::input() const {
    OutputStream out;
    out.append(header_.bytes());
    for (size_t first = 0; first < frames_.size();) {
        size_t end = first + 1;
        // The control byte compared here includes the carry bit, and the jumps must match because
        // they are written once for the whole run. 300 frames alike become a run of 263 and one of
        // 37.
        while (end < frames_.size() && end - first < kMaxRun && frames_[end].control == frames_[first].control &&
               frames_[end].jumps == frames_[first].jumps) {
            ++end;
        }
        spellControl(out, frames_[first].control, static_cast<uint32_t>(end - first));
        for (uint32_t jump : frames_[first].jumps) out.u32(jump);
        for (size_t i = first; i < end; ++i) {
            const Frame& frame = frames_[i];
            out.append((frame.control & RunControl::kCarry ? frame.fresh : frame.all).bytes());
        }
        first = end;
    }
    return out.bytes();
}

}  // namespace fuzz
