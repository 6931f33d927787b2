#include "record/kept_answers.h"

#include <algorithm>

namespace recording {

bool sameAnswer(const Answer& a, const Answer& b) {
    return a.resultMissing == b.resultMissing && a.count == b.count &&
           std::equal(a.cells.begin(), a.cells.begin() + a.count, b.cells.begin());
}

KeptAnswers::KeptAnswers() : sets_(static_cast<Set*>(std::calloc(kKeptAnswerSets, sizeof(Set)))) {}

// FNV-1a: the same set for the same bytes on every platform.
size_t KeptAnswers::setOf(std::span<const uint8_t> question) {
    uint32_t hash = 2166136261u;
    for (uint8_t byte : question) hash = (hash ^ byte) * 16777619u;
    return hash % kKeptAnswerSets;
}

KeptAnswers::Slot* KeptAnswers::slotOf(std::span<const uint8_t> question) const {
    if (!sets_ || question.empty() || question.size() > kLongestKeptQuestion) return nullptr;
    for (Slot& slot : sets_[setOf(question)].slots) {
        if (slot.generation == generation_ && slot.questionBytes == question.size() &&
            std::equal(question.begin(), question.end(), slot.question.begin())) {
            return &slot;
        }
    }
    return nullptr;
}

const Answer* KeptAnswers::find(std::span<const uint8_t> question) const {
    const Slot* slot = slotOf(question);
    return slot ? &slot->answer : nullptr;
}

void KeptAnswers::keep(std::span<const uint8_t> question, const Answer& answer) {
    if (!sets_ || question.empty() || question.size() > kLongestKeptQuestion) return;
    Slot* slot = slotOf(question);
    if (!slot) {
        Set& set = sets_[setOf(question)];
        const auto empty = std::find_if(set.slots.begin(), set.slots.end(),
                                        [&](const Slot& s) { return s.generation != generation_; });
        slot = empty != set.slots.end() ? &*empty : &set.slots[set.nextTaken++ % kKeptAnswerWays];
        slot->generation = generation_;
        slot->questionBytes = static_cast<uint8_t>(question.size());
        std::copy(question.begin(), question.end(), slot->question.begin());
    }
    slot->answer = answer;
}

void SegmentMemory::forget() {
    kept.clear();
    lastPeds.clear();
    lastPedCount = 0;
    lastPedCapacity = -1;
    lastTickCount = 0;
}

}  // namespace recording
