/*
 * Runs a set of scenarios and works out which of them make each catalogue line come, separately
 * for each block that can say it. coverageMain loads all chosen files before it runs the first,
 * then keeps each result under its file's stem. coverageTable crosses the catalogue's line and
 * block pairs with those results, and printCoverage writes the table and tells whether every pair
 * was made. That answer, together with any failed run, decides the exit status.
 */
#include "emulator/coverage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

#include "emulator/scenario.h"

#ifndef DRAWL_BUNDLED_SCENARIOS
#define DRAWL_BUNDLED_SCENARIOS "scenarios"
#endif

namespace sim {

namespace {

std::string stem(const std::string& file) { return std::filesystem::path(file).stem().string(); }

// Line and block must both match, because one line can belong to two blocks:
// player_taunt_enemy_unseen is in the rows of blocks 8 and 9, and its name alone would credit
// both.
bool asked(const RunResult& result, const CoverageRow& row) {
    return std::any_of(result.speech.begin(), result.speech.end(), [&](const SpeechEvent& e) {
        return e.line == row.line->name && e.block == row.block->number;
    });
}

std::string blockName(const SpeakingBlock& block) {
    return std::to_string(block.number) + " " + std::string(block.trigger);
}

std::string joined(const std::vector<std::string>& names) {
    if (names.empty()) return "-";
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

std::vector<CoverageRow> coverageTable(const std::vector<ScenarioRun>& runs) {
    std::vector<CoverageRow> rows;
    for (const CatalogueLine& line : catalogueLines()) {
        for (const SpeakingBlock* block : line.blocks) {
            // A block slot may be null and gets no row. Rows keep pointers into the catalogue,
            // which must outlive them.
            if (block) rows.push_back({&line, block, {}});
        }
    }
    for (CoverageRow& row : rows) {
        for (const ScenarioRun& run : runs) {
            if (asked(run.result, row)) row.scenarios.push_back(run.name);
        }
    }
    return rows;
}

bool printCoverage(std::ostream& out, const std::vector<CoverageRow>& rows, size_t scenarioCount) {
    // Holds only the padded columns; the scenario list has no length limit and is streamed
    // separately, so it cannot be cut off here.
    char line[160];
    std::snprintf(line, sizeof line, "%-40s %-22s %s\n", "line", "block", "scenarios that make it come");
    out << line;
    size_t made = 0;
    // A set, because a line with two blocks has two rows: made from one of them, it counts as one
    // line made but only one of two pairs.
    std::set<std::string_view> linesMade;
    for (const CoverageRow& row : rows) {
        std::snprintf(line, sizeof line, "%-40s %-22s ", std::string(row.line->name).c_str(), blockName(*row.block).c_str());
        out << line << joined(row.scenarios) << "\n";
        if (row.scenarios.empty()) continue;
        ++made;
        linesMade.insert(row.line->name);
    }
    out << linesMade.size() << " of " << catalogueLines().size() << " lines made, " << made << " of " << rows.size()
        << " with each block that can say them; " << scenarioCount << " scenarios run";
    if (made == rows.size()) {
        out << "\n";
        return true;
    }
    out << ". Made by none:\n";
    for (const CoverageRow& row : rows) {
        if (row.scenarios.empty()) out << "  " << row.line->name << " from block " << blockName(*row.block) << "\n";
    }
    return false;
}

std::string bundledScenarioDir() { return DRAWL_BUNDLED_SCENARIOS; }

std::vector<std::string> bundledScenarioFiles() {
    std::vector<std::string> files;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception, and coverageMain then reports that nothing was found.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bundledScenarioDir(), error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting keeps the run order and the table's scenario lists
    // stable.
    std::sort(files.begin(), files.end());
    return files;
}

int coverageMain(const std::vector<std::string>& files, Platform& platform) {
    if (!platform.explains()) {
        std::cerr << "drawl-sim: coverage needs the Linux build, whose plug-in says which block asked for each line\n";
        return 2;
    }
    const std::vector<std::string> chosen = files.empty() ? bundledScenarioFiles() : files;
    if (chosen.empty()) {
        std::cerr << "drawl-sim: no scenarios found under " << bundledScenarioDir() << "\n";
        return 2;
    }
    // A table over fewer files than asked for would hide what the missing ones make come.
    std::vector<Scenario> scenarios;
    bool bad = false;
    for (const std::string& file : chosen) {
        try {
            scenarios.push_back(loadScenarioFile(file));
        } catch (const ScenarioError& error) {
            std::cerr << "drawl-sim: " << file << ": " << error.path << ": " << error.what() << "\n";
            bad = true;
        } catch (const std::exception& error) {
            std::cerr << "drawl-sim: " << file << ": " << error.what() << "\n";
            bad = true;
        }
    }
    if (bad) return 2;
    std::vector<ScenarioRun> runs;
    bool failed = false;
    for (const Scenario& scenario : scenarios) {
        RunResult result = platform.run(scenario, RunOptions{});
        // A failed run still joins the table with whatever speech it recorded, but the flag makes
        // the status 1 even if every pair was made.
        if (!result.error.empty()) {
            std::cerr << "drawl-sim: " << scenario.file << ": run failed: " << result.error << "\n";
            failed = true;
        }
        runs.push_back({stem(scenario.file), std::move(result)});
    }
    const bool complete = printCoverage(std::cout, coverageTable(runs), runs.size());
    return complete && !failed ? 0 : 1;
}

}  // namespace sim
