// `drawl-sim list`, `drawl-sim lines` and `drawl-sim rests`: what the bundled scenarios show,
// what the plug-in can say, and how long its triggers rest.
#include <filesystem>
#include <iostream>
#include <optional>

#include "core/trigger_registry.h"
#include "sim/commands.h"
#include "emulator/line_catalogue.h"
#include "sim/scenario_files.h"

namespace sim {

namespace {

std::string folderOf(const std::string& file) { return std::filesystem::path(file).parent_path().generic_string(); }

// Text already at the full width or longer is returned whole, so a long name pushes the later
// columns of its row to the right instead of being cut.
std::string padded(std::string text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

// Null entries are skipped, and the comma depends on text already being there, so a skipped first
// entry leaves no leading comma.
std::string triggerOf(const CatalogueLine& line) {
    std::string text;
    for (const SpeakingBlock* block : line.blocks) {
        if (!block) continue;
        text += (text.empty() ? "" : ", ") + std::string(block->trigger) + " (block " + std::to_string(block->number) + ")";
    }
    return text;
}

// A drawn rest shows both bounds, so leastMs 2000 and mostMs 5000 give "2000 to 5000 ms, drawn"; a
// fixed one reads leastMs alone, and a one-tick rest reads neither.
std::string lengthOf(const registry::Rest& rest) {
    switch (rest.length) {
        case registry::Length::fixed: return std::to_string(rest.leastMs) + " ms";
        case registry::Length::drawn: return std::to_string(rest.leastMs) + " to " + std::to_string(rest.mostMs) + " ms, drawn";
        case registry::Length::oneTick: return "until the next tick";
    }
    return "";
}

}  // namespace

// A scenario that fails to load is skipped and turns the exit status to 2 while the others are
// still listed; an exception while finding the files ends the command before anything is printed.
int listCommand(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    try {
        files = paths.empty() ? bundledScenarioFiles() : scenarioFiles(paths);
    } catch (const std::exception& error) {
        return usageError(error.what());
    }
    int status = 0;
    // Starts with no value rather than an empty text, so that files without a folder part still
    // get their "./" heading.
    std::optional<std::string> folder;
    for (const std::string& file : files) {
        // Only the previous file's folder is compared, so files of one folder must come together
        // to share a heading.
        if (folderOf(file) != folder) {
            folder = folderOf(file);
            std::cout << (folder->empty() ? "." : *folder) << "/\n";
        }
        const std::optional<Scenario> scenario = loadOrReport(file);
        if (!scenario) {
            status = 2;
            continue;
        }
        std::cout << "  " << padded(std::filesystem::path(file).filename().generic_string(), 40) << " " << scenario->name << "\n";
    }
    return status;
}

int linesCommand() {
    std::cout << padded("line", 40) << "  " << padded("family", 15) << "  trigger (block of the tick)\n";
    for (const CatalogueLine& line : catalogueLines()) {
        // The family is read from the first block, so the list of blocks must begin with a
        // non-null entry.
        std::cout << padded(std::string(line.name), 40) << "  " << padded(std::string(line.blocks[0]->family), 15) << "  "
                  << triggerOf(line) << "\n";
    }
    std::cout << catalogueLines().size() << " lines\n";
    return 0;
}

int restsCommand() {
    std::cout << padded("rest", 28) << "  " << padded("trigger (block of the tick)", 30) << "  " << padded("clock", 10)
              << "  length\n";
    int32_t count = 0;
    for (int32_t i = 0; i < registry::kBlockCount; ++i) {
        const registry::Block& row = registry::kTick[i];
        // Rows count from 0 and block numbers from 1, so row 0 is shown as block 1.
        const std::string trigger = std::string(row.name) + " (block " + std::to_string(i + 1) + ")";
        for (const registry::Rest& rest : row.rests) {
            std::cout << padded(std::string(rest.name), 28) << "  " << padded(trigger, 30) << "  "
                      << padded(std::string(registry::clockName(rest.clock)), 10) << "  " << lengthOf(rest) << "\n";
            ++count;
        }
    }
    std::cout << count << " rests\n";
    return 0;
}

}  // namespace sim
