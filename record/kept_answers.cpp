#include "record/kept_answers.h"

#include <algorithm>

namespace recording {

bool sameAnswer(const Answer& a, const Answer& b) {
    return a.resultMissing == b.resultMissing && a.count == b.count &&
           std::equal(a.cells.begin(), a.cells.begin() + a.count, b.cells.begin());
}

KeptAnswers::KeptAnswers() : slots_(std::make_unique<std::array<Slot, kKeptAnswerSlots>>()) {}

// FNV-1a: the same slot for the same bytes on every platform.
size_t KeptAnswers::slotOf(std::span<const uint8_t> question) {
    uint32_t hash = 2166136261u;
    for (uint8_t byte : question) hash = (hash ^ byte) * 16777619u;
    return hash % kKeptAnswerSlots;
}

const Answer* KeptAnswers::find(std::span<const uint8_t> question) const {
    if (question.empty() || question.size() > kLongestKeptQuestion) return nullptr;
    const Slot& slot = (*slots_)[slotOf(question)];
    const bool same = slot.questionBytes == question.size() &&
                      std::equal(question.begin(), question.end(), slot.question.begin());
    return same ? &slot.answer : nullptr;
}

void KeptAnswers::keep(std::span<const uint8_t> question, const Answer& answer) {
    if (question.empty() || question.size() > kLongestKeptQuestion) return;
    Slot& slot = (*slots_)[slotOf(question)];
    slot.questionBytes = static_cast<uint8_t>(question.size());
    std::copy(question.begin(), question.end(), slot.question.begin());
    slot.answer = answer;
}

void KeptAnswers::clear() {
    for (Slot& slot : *slots_) slot.questionBytes = 0;
}

void SegmentMemory::forget() {
    kept.clear();
    lastPeds.clear();
    lastPedCount = 0;
    lastPedCapacity = -1;
    lastTickCount = 0;
}

}  // namespace recording
