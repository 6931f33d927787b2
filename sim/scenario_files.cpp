#include "sim/scenario_files.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace sim {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBundledScenarios = "scenarios";

std::vector<std::string> jsonFilesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path().generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<std::string> scenarioFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code error;
        if (!fs::is_directory(path, error)) {
            files.push_back(path);
            continue;
        }
        const std::vector<std::string> found = jsonFilesUnder(path);
        if (found.empty()) throw std::runtime_error(path + ": no .json scenario files in this folder");
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

std::vector<std::string> bundledScenarioFiles() {
    std::error_code error;
    if (!fs::is_directory(kBundledScenarios, error)) {
        throw std::runtime_error(std::string("no ") + kBundledScenarios +
                                 "/ folder here: run from drawl's source tree, or name the files");
    }
    return scenarioFiles({kBundledScenarios});
}

}  // namespace sim
