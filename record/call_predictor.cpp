#include "record/call_predictor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace recording {

namespace {

constexpr const FunctionShape& kDistanceShape = kShapes[rowNamed("GET_DISTANCE_BETWEEN_COORDS")];

float floatIn(uint64_t cell) { return std::bit_cast<float>(static_cast<uint32_t>(cell)); }

// The processor's square root, correctly rounded everywhere and without the C library's
// error handling, which would bring the recording build an import of its own.
double squareRoot(double value) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(value)));
#else
    return std::sqrt(value);
#endif
}

// The distance between the call's two points, as the game works it out (or a float or so
// off): x1, y1, z1, x2, y2, z2, then whether z counts. In doubles, so that writer and
// reader get the same bits on any machine.
uint64_t distanceOf(const uint64_t* cells) {
    const double dx = static_cast<double>(floatIn(cells[0])) - floatIn(cells[3]);
    const double dy = static_cast<double>(floatIn(cells[1])) - floatIn(cells[4]);
    const double dz = cells[6] != 0 ? static_cast<double>(floatIn(cells[2])) - floatIn(cells[5]) : 0.0;
    const double squared = dx * dx + dy * dy + dz * dz;
    return std::bit_cast<uint32_t>(static_cast<float>(squareRoot(squared)));
}

constexpr std::array<uint64_t, kMostCallCells> kNoCall{};

uint64_t distanceApart(uint64_t a, uint64_t b) {
    const auto difference = static_cast<int64_t>(a - b);
    return difference < 0 ? 0 - static_cast<uint64_t>(difference) : static_cast<uint64_t>(difference);
}

}  // namespace

CallPredictor::CallPredictor() { forget(); }

void CallPredictor::forget() {
    for (History& history : histories_) {
        history.seen = false;
        history.now.used = history.last.used = history.before.used = 0;
        history.choice.fill(0);
    }
    tick_ = 0;
    lastAnswers_.fill(0);
    nextAnswer_ = 0;
}

void CallPredictor::begin(size_t id, const FunctionShape& shape) {
    History& history = histories_[id];
    if (!history.seen) {
        history.seen = true;
        history.tick = tick_;
        history.cells = static_cast<uint8_t>(callCellsOf(shape));
        history.argumentCells = static_cast<uint8_t>(argumentCellsOf(shape));
        history.distance = shape == kDistanceShape;
    } else if (history.tick != tick_) {
        std::swap(history.before, history.last);
        std::swap(history.last, history.now);
        history.now.used = 0;
        history.tick = tick_;
    }
    const size_t at = history.now.used;
    const auto callAt = [&](const Calls& calls) { return at + history.cells <= calls.used ? calls.cells.data() + at : nullptr; };
    sameCall_ = callAt(history.last);
    tickBefore_ = callAt(history.before);
    cells_ = history.now.append(history.cells);
    callBefore_ = at > 0                                ? cells_ - history.cells
                  : history.last.used >= history.cells ? history.last.cells.data() + history.last.used - history.cells
                                                       : kNoCall.data();
    history_ = &history;
}

bool CallPredictor::asLastTime() const { return sameCall_ && std::equal(cells_, cells_ + history_->cells, sameCall_); }

bool CallPredictor::fillAsLastTime() {
    if (!sameCall_) return false;
    std::copy_n(sameCall_, history_->cells, cells_);
    return true;
}

bool CallPredictor::mayGuess(size_t choice, size_t cell) const {
    const bool argument = cell < history_->argumentCells;
    if (choice >= static_cast<size_t>(Guess::lastAnswer)) return argument;
    switch (static_cast<Guess>(choice)) {
        case Guess::sameCall:
        case Guess::callBefore: return true;
        case Guess::trend: return !argument;
        case Guess::distance: return history_->distance && cell == history_->argumentCells + 1u;
        case Guess::lastAnswer: break;
    }
    return false;
}

uint64_t CallPredictor::guessOf(size_t choice, size_t cell) const {
    const uint64_t same = sameCall_ ? sameCall_[cell] : 0;
    if (choice >= static_cast<size_t>(Guess::lastAnswer)) {
        const size_t age = choice - static_cast<size_t>(Guess::lastAnswer);
        return lastAnswers_[(nextAnswer_ - 1 - age) & (kAnswerRing - 1)];
    }
    switch (static_cast<Guess>(choice)) {
        case Guess::sameCall: return same;
        case Guess::callBefore: return callBefore_[cell];
        case Guess::trend: return tickBefore_ ? 2 * same - tickBefore_[cell] : same;
        case Guess::distance: return distanceOf(cells_);
        case Guess::lastAnswer: break;
    }
    return 0;
}

// A cell that missed its guess takes the guess that would have come nearest.
void CallPredictor::learnChoice(size_t cell) {
    uint8_t& choice = history_->choice[cell];
    const uint64_t actual = cells_[cell];
    uint64_t nearest = UINT64_MAX;
    for (size_t candidate = 0; candidate < kGuesses; ++candidate) {
        if (!mayGuess(candidate, cell)) continue;
        const uint64_t apart = distanceApart(actual, guessOf(candidate, cell));
        if (apart < nearest) {
            nearest = apart;
            choice = static_cast<uint8_t>(candidate);
        }
    }
}

void CallPredictor::end() {
    // The answer's cells, after the arguments' and the one that says whether it was handed back.
    for (size_t cell = history_->argumentCells + 1u; cell < history_->cells; ++cell) {
        lastAnswers_[nextAnswer_] = cells_[cell];
        nextAnswer_ = (nextAnswer_ + 1) & (kAnswerRing - 1);
    }
}

void SegmentMemory::forget() {
    calls.forget();
    lastPeds.clear();
    lastPedCount = 0;
    lastPedCapacity = -1;
    lastTickCount = 0;
}

}  // namespace recording
