#include "scenario/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace sim {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Levenshtein distance, letters compared without case.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const size_t substitution = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string nearestName(std::string_view written, std::span<const std::string_view> candidates, size_t mostEdits) {
    for (std::string_view candidate : candidates) {
        if (equalIgnoringCase(written, candidate)) return std::string(candidate);
    }
    std::string_view best;
    size_t bestDistance = mostEdits + 1;
    for (std::string_view candidate : candidates) {
        // Lengths that differ by more than the limit need more edits than it allows: a
        // megabyte of text is never compared letter by letter.
        const size_t lengthGap = written.size() > candidate.size() ? written.size() - candidate.size() : candidate.size() - written.size();
        if (lengthGap > mostEdits) continue;
        const size_t distance = editDistance(written, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return std::string(best);
}

std::string nearestName(std::string_view written, std::span<const std::string_view> candidates) {
    // Beyond a third of the name changed, a suggestion would be a guess.
    return nearestName(written, candidates, std::max<size_t>(2, written.size() / 3));
}

std::string didYouMean(std::string_view written, std::span<const std::string_view> candidates) {
    const std::string nearest = nearestName(written, candidates);
    return nearest.empty() ? "" : " (did you mean \"" + nearest + "\"?)";
}

}  // namespace sim
