// The last answer to each question, kept alike by the writer and the reader so that an
// answer equal to it costs its question alone. A fixed table: a question takes the slot its
// hash names, overwriting whatever was there, and both sides overwrite the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
    void clear();

private:
    struct Slot {
        uint8_t questionBytes = 0;  // 0: empty
        std::array<uint8_t, kLongestKeptQuestion> question{};
        Answer answer;
    };
    static size_t slotOf(std::span<const uint8_t> question);

    std::unique_ptr<std::array<Slot, kKeptAnswerSlots>> slots_;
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
