/*
 * Runs a set of scenarios and reports, for each pair of a catalogue line and a block that can say
 * it, which runs had that block ask for that line. coverageCommand loads the files, runs them one
 * after another and hands the finished runs to coverageTable, whose rows printCoverage prints and
 * counts. The exit code is 2 when the command stops before running anything, 1 when a row stayed
 * empty or a run failed, and 0 otherwise.
 */
#include "sim/coverage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "sim/commands.h"
#include "sim/scenario_files.h"

namespace sim {

namespace {

std::string stem(const std::string& file) { return std::filesystem::path(file).stem().string(); }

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
            // A null slot in a line's blocks gives no row. The row keeps addresses inside the
            // catalogue instead of copies, so the catalogue must outlive the table.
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
    char line[160];
    std::snprintf(line, sizeof line, "%-40s %-22s %s\n", "line", "block", "scenarios that make it come");
    out << line;
    size_t made = 0;
    std::set<std::string_view> linesMade;
    for (const CoverageRow& row : rows) {
        std::snprintf(line, sizeof line, "%-40s %-22s ", std::string(row.line->name).c_str(), blockName(*row.block).c_str());
        // The scenario list goes straight to the stream, since it can outgrow the 160 bytes at
        // which snprintf cuts.
        out << line << joined(row.scenarios) << "\n";
        if (row.scenarios.empty()) continue;
        ++made;
        // A set, because a line has one row per block: with two blocks and only one made, the line
        // counts once as made while the rows count 1 of 2.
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

int coverageCommand(const std::vector<std::string>& paths, Platform& platform) {
    if (!platform.explains()) {
        std::cerr << "drawl-sim: coverage needs the Linux build, whose plug-in says which block asked for each line\n";
        return 2;
    }
    std::vector<std::string> files;
    try {
        files = paths.empty() ? bundledScenarioFiles() : scenarioFiles(paths);
    } catch (const std::exception& error) {
        return usageError(error.what());
    }
    // A table over fewer files than asked for would hide what the missing ones make come.
    std::vector<Scenario> scenarios;
    for (const std::string& file : files) {
        if (std::optional<Scenario> scenario = loadOrReport(file)) scenarios.push_back(std::move(*scenario));
    }
    // Checked after the loop, so each refused file has its reason printed before the command
    // stops.
    if (scenarios.size() < files.size()) return 2;
    std::vector<ScenarioRun> runs;
    bool failed = false;
    for (const Scenario& scenario : scenarios) {
        RunResult result = platform.run(scenario, RunOptions{});
        if (!result.error.empty()) {
            std::cerr << "drawl-sim: " << scenario.file << ": run failed: " << result.error << "\n";
            failed = true;
        }
        // A failed run still enters the table with whatever speech its result holds; the exit code
        // is then 1 even if no row is empty.
        runs.push_back({stem(scenario.file), std::move(result)});
    }
    const bool complete = printCoverage(std::cout, coverageTable(runs), runs.size());
    return complete && !failed ? 0 : 1;
}

}  // namespace sim
