/*
 * Turns the paths a command was given into one flat list of files. A path that is not a folder
 * passes through unchecked, while a folder is walked to its full depth, its files sorted and its
 * near misses reported on standard error. The bundled set is the same walk over one fixed folder,
 * looked up from the current directory.
 */
#include "sim/scenario_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "scenario/printable.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBundledScenarios = "scenarios";

bool endsInJsonOfAnyCase(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".json";
}

// Why an entry of a folder that a writer may have meant as a scenario is not read; empty for
// a scenario file, and for anything else (a README, a picture) too.
std::string whySkipped(const fs::directory_entry& entry) {
    // The overloads that take an error code do not throw: a query that fails answers false, and
    // the entry goes on to the next test.
    std::error_code error;
    if (entry.is_symlink(error)) {
        if (!fs::exists(entry.path(), error)) return "a link to nothing";
        if (fs::is_directory(entry.path(), error)) return "a link to a folder, which is not followed";
    }
    // A folder named like a scenario gets no message, since the walk enters it anyway.
    if (!endsInJsonOfAnyCase(entry.path()) || entry.is_directory(error)) return {};
    if (entry.path().extension() != ".json") return "only names ending in .json, in lower case, are scenarios";
    if (!entry.is_regular_file(error)) return "not a regular file";
    return {};
}

// The type asked for is that of a link's target, so a link to a regular .json file counts as a
// scenario.
bool isScenarioFile(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && entry.path().extension() == ".json";
}

std::vector<std::string> jsonFilesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    std::vector<std::string> skipped;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (isScenarioFile(entry)) {
            files.push_back(entry.path().generic_string());
        } else if (const std::string why = whySkipped(entry); !why.empty()) {
            skipped.push_back(entry.path().generic_string() + ": skipped: " + why);
        }
    }
    // The walk's order is unspecified; sorting makes runs and messages repeatable.
    std::sort(files.begin(), files.end());
    std::sort(skipped.begin(), skipped.end());
    for (const std::string& line : skipped) std::cerr << "drawl-sim: " << printable(line) << "\n";
    return files;
}

}  // namespace

std::vector<std::string> scenarioFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code error;
        // A path that does not exist lands here too and is kept as given. Repeated paths stay
        // repeated.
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
