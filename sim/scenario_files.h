// Which scenario files a command works on: the files named, the .json files under the
// folders named, or the bundled ones.
#pragma once

#include <string>
#include <vector>

namespace sim {

// Files as given, folders expanded into their .json files (sorted, sub-folders included).
// What a folder holds that looks meant as a scenario but is not read (a name ending in .JSON,
// a link to nothing or to a folder) is named on standard error with why, not dropped in
// silence. Throws std::runtime_error for a folder without any scenario file.
std::vector<std::string> scenarioFiles(const std::vector<std::string>& paths);

// The bundled scenarios, under scenarios/ of the current directory (drawl's source tree).
// Throws std::runtime_error when there is no such folder.
std::vector<std::string> bundledScenarioFiles();

}  // namespace sim
