// `drawl-sim list` and `drawl-sim lines`: what the bundled scenarios show, and what the
// plug-in can say.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "emulator/commands.h"
#include "emulator/line_catalogue.h"
#include "emulator/scenario_files.h"

namespace sim {

namespace {

// Empty for a file named without a folder; listCommand prints that as a dot.
std::string folderOf(const std::string& file) { return std::filesystem::path(file).parent_path().generic_string(); }

// The second slot is null when one block says the line, and is skipped. Two blocks are joined by a
// comma, as in "a (block 3), b (block 7)".
std::string triggerOf(const CatalogueLine& line) {
    std::string text;
    for (const SpeakingBlock* block : line.blocks) {
        if (!block) continue;
        text += (text.empty() ? "" : ", ") + std::string(block->trigger) + " (block " + std::to_string(block->number) + ")";
    }
    return text;
}

}  // namespace

int listCommand(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    try {
        files = scenarioFiles(paths.empty() ? std::vector<std::string>{kBundledScenarios} : paths);
    } catch (const std::exception& error) {
        return usageError(error.what());
    }
    int status = 0;
    // Starts with no value, so even an empty first folder differs from it and gets its heading.
    std::optional<std::string> folder;
    for (const std::string& file : files) {
        // Compares with the previous file only: a folder gets one heading as long as its files
        // come one after another.
        if (folderOf(file) != folder) {
            folder = folderOf(file);
            std::cout << (folder->empty() ? "." : *folder) << "/\n";
        }
        try {
            const Scenario scenario = loadScenarioFile(file);
            std::cout << "  " << std::filesystem::path(file).filename().generic_string() << "  " << scenario.name << "\n";
        } catch (const std::exception& error) {
            // One file that cannot be loaded does not end the list: the rest are still shown, and
            // the status stays 2.
            std::cerr << "drawl-sim: " << file << ": " << error.what() << "\n";
            status = 2;
        }
    }
    return status;
}

int linesCommand() {
    char row[200];
    std::snprintf(row, sizeof row, "%-40s  %-15s  %s\n", "line", "family", "trigger (block of the tick)");
    std::cout << row;
    for (const CatalogueLine& line : catalogueLines()) {
        // The family is the first block's, even where a second block says the line too. The
        // std::string copies supply the terminating zero that %s needs and a string_view does not
        // promise.
        std::snprintf(row, sizeof row, "%-40s  %-15s  %s\n", std::string(line.name).c_str(), std::string(line.blocks[0]->family).c_str(),
                      triggerOf(line).c_str());
        std::cout << row;
    }
    std::cout << catalogueLines().size() << " lines\n";
    return 0;
}

}  // namespace sim
