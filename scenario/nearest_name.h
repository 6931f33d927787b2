// Suggestions for a misspelt name: what the writer most likely meant.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace sim {

// The candidate closest to `written`: the same name in another case first, then the one
// fewest single-letter edits away. Empty when none is close enough to be a likely typo.
std::string nearestName(std::string_view written, std::span<const std::string_view> candidates);
// The same with at most `mostEdits` edits.
std::string nearestName(std::string_view written, std::span<const std::string_view> candidates, size_t mostEdits);

// " (did you mean \"NAME\"?)" for the nearest candidate, or "" when there is none.
std::string didYouMean(std::string_view written, std::span<const std::string_view> candidates);

}  // namespace sim
