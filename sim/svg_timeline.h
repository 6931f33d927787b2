// A run drawn as a picture: a time axis in seconds of game time, lanes for what the scenario
// changes (the player in combat, each reading of the world), one lane per line family with
// each line said, and the expectations' windows shaded as met or missed.
#pragma once

#include <string>
#include <vector>

#include "sim/runner.h"

namespace sim {

std::string svgTimeline(const Scenario& scenario, const RunResult& result, const std::vector<ExpectationOutcome>& outcomes);

// Writes the picture to `path`; false with `error` set when the file cannot be written.
bool writeSvgTimeline(const std::string& path, const Scenario& scenario, const RunResult& result,
                      const std::vector<ExpectationOutcome>& outcomes, std::string& error);

}  // namespace sim
