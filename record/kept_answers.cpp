/*
 * A table of answers that is bounded in size and never grows: look() turns a question into a place
 * in it, and answerOf() and keep() work from that Lookup without searching again. A Lookup holds a
 * set and a slot number, not the answer, so it is to be used before another question is kept or
 * the table is cleared.
 */
#include "record/kept_answers.h"

#include <algorithm>

namespace recording {

bool sameAnswer(const Answer& a, const Answer& b) {
    return a.resultMissing == b.resultMissing && a.count == b.count &&
           std::equal(a.cells.begin(), a.cells.begin() + a.count, b.cells.begin());
}

KeptAnswers::KeptAnswers()
    : tags_(static_cast<Tags*>(std::calloc(kKeptAnswerSets, sizeof(Tags)))),
      slots_(static_cast<Slot*>(std::calloc(kKeptAnswerSets * kKeptAnswerWays, sizeof(Slot)))) {}

namespace {

// FNV-1a: the same set for the same bytes on every platform.
uint32_t hashOf(std::span<const uint8_t> question) {
    uint32_t hash = 2166136261u;
    for (uint8_t byte : question) hash = (hash ^ byte) * 16777619u;
    return hash;
}

}  // namespace

KeptAnswers::Lookup KeptAnswers::look(std::span<const uint8_t> question) const {
    // Without its tables, or for an empty or overlong question, the Lookup stays at its defaults:
    // answerOf() then gives null and keep() does nothing.
    if (!tags_ || !slots_ || question.empty() || question.size() > kLongestKeptQuestion) return {};
    Lookup lookup{0, -1, hashOf(question), true};
    lookup.set = lookup.hash % kKeptAnswerSets;
    const Tags& tags = tags_[lookup.set];
    for (int way = 0; way < static_cast<int>(kKeptAnswerWays); ++way) {
        // An equal hash only picks a candidate; the question's bytes decide below.
        if (tags.generation[way] != generation_ || tags.hash[way] != lookup.hash) continue;
        const Slot& candidate = slot(lookup.set, way);
        if (candidate.questionBytes == question.size() &&
            std::equal(question.begin(), question.end(), candidate.question.begin())) {
            lookup.way = way;
            break;
        }
    }
    return lookup;
}

const Answer* KeptAnswers::answerOf(const Lookup& lookup) const {
    return lookup.way < 0 ? nullptr : &slot(lookup.set, lookup.way).answer;
}

void KeptAnswers::keep(const Lookup& lookup, std::span<const uint8_t> question, const Answer& answer) {
    if (!lookup.keepable) return;
    if (lookup.way >= 0) {
        slot(lookup.set, lookup.way).answer = answer;
        return;
    }
    Tags& tags = tags_[lookup.set];
    const auto empty = std::find_if(tags.generation.begin(), tags.generation.end(),
                                    [&](uint32_t generation) { return generation != generation_; });
    // Empty slots fill from the lowest up. nextTaken moves only when none is empty, and clear()
    // leaves it where it stands, so both sides must keep and clear in the same order.
    const int way = empty != tags.generation.end() ? static_cast<int>(empty - tags.generation.begin())
                                                   : tags.nextTaken++ % static_cast<int>(kKeptAnswerWays);
    tags.generation[way] = generation_;
    tags.hash[way] = lookup.hash;
    Slot& taken = slot(lookup.set, way);
    taken.questionBytes = static_cast<uint8_t>(question.size());
    std::copy(question.begin(), question.end(), taken.question.begin());
    taken.answer = answer;
}

void SegmentMemory::forget() {
    kept.clear();
    lastPeds.clear();
    lastPedCount = 0;
    lastPedCapacity = -1;
    lastTickCount = 0;
}

}  // namespace recording
