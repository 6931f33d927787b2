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

    // The answer last given to `question`, null when none is kept.
    const Answer* find(std::span<const uint8_t> question) const;
    void keep(std::span<const uint8_t> question, const Answer& answer);
    // Forgets every answer at once: a slot of an older generation is empty.
    void clear() { ++generation_; }

private:
    // Zeroed memory is a table of empty slots: the table is taken from calloc, and the pages
    // of sets never used are never touched.
    struct Slot {
        uint32_t generation;
        uint8_t questionBytes;
        std::array<uint8_t, kLongestKeptQuestion> question;
        Answer answer;
    };
    struct Set {
        std::array<Slot, kKeptAnswerWays> slots;
        uint8_t nextTaken;  // the slot a new question takes when none is empty
    };
    struct FreeTable {
        void operator()(Set* sets) const { std::free(sets); }
    };
    static size_t setOf(std::span<const uint8_t> question);
    Slot* slotOf(std::span<const uint8_t> question) const;

    std::unique_ptr<Set[], FreeTable> sets_;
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
