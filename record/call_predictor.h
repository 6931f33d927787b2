// Guesses each cell of a call before it is written, alike in the writer and the reader, so
// that a call costs the differences from its guess: next to nothing when the game answers as
// in the last tick, a byte or two for a position that moves.
//
// The plug-in asks much the same questions in the same order every tick. So the k-th call of
// a function in a tick is guessed from the k-th call of it in the last tick that called it;
// or from its call just before (the player's position, asked again for every ped); or, for an
// argument, from one of the last answers (a position just read, handed on to a distance); or,
// for an answer, from its trend over two ticks (a ped walking) or from the distance its
// arguments give. Each cell of each function keeps the guess that was nearest the last time
// it missed. Everything it learns, it learns from cells both sides know, in the same order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "record/record_format.h"

namespace recording {

class CallPredictor {
public:
    CallPredictor();

    // A keyframe: the segment starts with nothing learnt.
    void forget();
    void tickEnded() { ++tick_; }

    // A call of the segment's function `id` begins: its cells are to be filled, in order.
    void begin(size_t id, const FunctionShape& shape);
    std::span<uint64_t> cells() { return {cells_, history_->cells}; }

    // Whether every cell is the same call's in the last tick, which then stands for them all.
    bool asLastTime() const;
    // Fills the cells from the same call in the last tick; false when there was none.
    bool fillAsLastTime();

    // The guess for a cell, from the cells before it. Most cells are as in the last tick, so
    // that guess is made here; the others out of line.
    uint64_t guess(size_t cell) const {
        const uint8_t choice = history_->choice[cell];
        if (choice == static_cast<uint8_t>(Guess::sameCall)) return sameCall_ ? sameCall_[cell] : 0;
        return guessOf(choice, cell);
    }
    // The cell is filled: when it missed its guess, the guess of the cell changes.
    void learn(size_t cell, uint64_t guessed) {
        if (cells_[cell] != guessed) learnChoice(cell);
    }

    // The call is whole: what it teaches is kept for the calls after it.
    void end();

private:
    enum class Guess : uint8_t { sameCall, callBefore, trend, distance, lastAnswer };
    static constexpr size_t kLastAnswers = 6;
    static constexpr size_t kGuesses = static_cast<size_t>(Guess::lastAnswer) + kLastAnswers;
    static constexpr size_t kAnswerRing = 8;  // a power of two above kLastAnswers
    static_assert((kAnswerRing & (kAnswerRing - 1)) == 0 && kAnswerRing >= kLastAnswers);

    // A tick's calls of one function, cell after cell; its storage outlives the tick.
    struct Calls {
        std::vector<uint64_t> cells;
        size_t used = 0;
        // Room for one more call of `count` cells.
        uint64_t* append(size_t count) {
            if (used + count > cells.size()) cells.resize(std::max(2 * cells.size(), used + count));
            uint64_t* call = cells.data() + used;
            used += count;
            return call;
        }
    };

    struct History {
        uint32_t tick = 0;
        bool seen = false;
        uint8_t cells = 0;          // a call's cells
        uint8_t argumentCells = 0;  // the first cells are its arguments'
        bool distance = false;      // its answer is the distance between its arguments
        Calls now, last, before;  // its calls this tick, in its last tick, and the tick before
        std::array<uint8_t, kMostCallCells> choice{};  // a Guess, with a last answer's age added
    };

    uint64_t guessOf(size_t choice, size_t cell) const;
    bool mayGuess(size_t choice, size_t cell) const;
    void learnChoice(size_t cell);

    std::array<History, kMostFunctions> histories_;
    uint32_t tick_ = 0;
    std::array<uint64_t, kAnswerRing> lastAnswers_{};
    size_t nextAnswer_ = 0;

    // The call being read or written; its cells are kept where the tick's calls are.
    History* history_ = nullptr;
    uint64_t* cells_ = nullptr;
    const uint64_t* sameCall_ = nullptr;    // null when the last tick had fewer calls
    const uint64_t* tickBefore_ = nullptr;
    const uint64_t* callBefore_ = nullptr;  // the function's call before, or zeros
};

// What writer and reader remember within a segment, forgotten at its keyframe.
struct SegmentMemory {
    SegmentMemory() { lastPeds.reserve(kMostPeds); }
    void forget();

    CallPredictor calls;
    std::vector<int32_t> lastPeds;
    int32_t lastPedCount = 0;
    int32_t lastPedCapacity = -1;  // none listed yet
    uint32_t lastTickCount = 0;
};

}  // namespace recording
