// Which scenario files a command works on: the files named, the .json files under the
// folders named, or the bundled ones.
#pragma once

#include <string>
#include <vector>

namespace sim {

// Where the bundled scenarios are, as seen from the source tree.
constexpr const char* kBundledScenarios = "scenarios";

// Files as given, folders expanded into their .json files (sorted, sub-folders included).
// Throws std::runtime_error for a folder without any.
std::vector<std::string> scenarioFiles(const std::vector<std::string>& paths);

}  // namespace sim
