// A run drawn as a picture: a legend, a time axis in seconds of game time, lanes for what the
// scenario changes (the player in combat, each reading of the world, who sees whom), one lane
// per line family the scenario touches with each line asked for, and the expectations'
// windows marked as met or missed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/runner.h"

namespace sim {

// What a colour of the picture means, as its legend says it.
struct PictureColour {
    std::string_view meaning;
    std::string_view hex;  // "#rrggbb"
};

// The colours that carry a meaning. Any two of them must be told apart, also by readers who
// cannot tell red from green: a test holds every pair to a CIEDE2000 difference of at least
// 20 to normal sight and under simulated deuteranopia and protanopia.
std::span<const PictureColour> pictureColours();

// The width the picture gives a text (as shown, escapes and all) in sans-serif of that size:
// a little more than its capitals take, so no text it places runs into another.
double textWidth(std::string_view shown, double fontSize);

std::string svgTimeline(const Scenario& scenario, const RunResult& result, const std::vector<ExpectationOutcome>& outcomes);

// Writes the picture to `path`; false with `error` set when the file cannot be written.
bool writeSvgTimeline(const std::string& path, const Scenario& scenario, const RunResult& result,
                      const std::vector<ExpectationOutcome>& outcomes, std::string& error);

}  // namespace sim
