// The last answer to each question, kept alike by the writer and the reader so that an
// answer equal to it costs its question alone. A fixed table of sets of a few slots: a
// question is looked for in the set its hash names; a new one takes an empty slot there, or
// the set's slots in turn. Both sides keep the same questions in the same order, so their
// tables stay alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "record/record_format.h"

namespace recording {

class KeptAnswers {
public:
    KeptAnswers();

    // Where a question's answer is kept, or would be: looked up once, then read and kept.
    struct Lookup {
        size_t set = 0;
        int way = -1;       // -1: no answer kept for the question
        uint32_t hash = 0;
        bool keepable = false;
    };
    Lookup look(std::span<const uint8_t> question) const;
    // The answer last given to the question looked up, null when none is kept.
    const Answer* answerOf(const Lookup& lookup) const;
    void keep(const Lookup& lookup, std::span<const uint8_t> question, const Answer& answer);
    // Forgets every answer at once: a slot of an older generation is empty.
    void clear() { ++generation_; }

private:
    // A set's slots' tags share a cache line, so a lookup reads one line besides the slot
    // it finds. Zeroed memory is a table of empty slots: the tables are taken from calloc,
    // and the pages of sets never used are never touched.
    struct alignas(64) Tags {
        std::array<uint32_t, kKeptAnswerWays> generation;
        std::array<uint32_t, kKeptAnswerWays> hash;
        uint8_t nextTaken;  // the slot a new question takes when none is empty
    };
    struct Slot {
        uint8_t questionBytes;
        std::array<uint8_t, kLongestKeptQuestion> question;
        Answer answer;
    };
    struct Free {
        void operator()(void* table) const { std::free(table); }
    };
    Slot& slot(size_t set, int way) const { return slots_[set * kKeptAnswerWays + static_cast<size_t>(way)]; }

    std::unique_ptr<Tags[], Free> tags_;
    std::unique_ptr<Slot[], Free> slots_;
    uint32_t generation_ = 1;
};

bool sameAnswer(const Answer& a, const Answer& b);

// What writer and reader remember within a segment, forgotten at its keyframe.
struct SegmentMemory {
    SegmentMemory() { lastPeds.reserve(kMostPeds); }
    void forget();

    KeptAnswers kept;
    std::vector<int32_t> lastPeds;
    int32_t lastPedCount = 0;
    int32_t lastPedCapacity = -1;  // none listed yet
    uint32_t lastTickCount = 0;
};

}  // namespace recording
