// `drawl-sim coverage [FILES...]`: which scenarios make each line come, from each block
// that can say it, and which lines none does.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "emulator/line_catalogue.h"
#include "sim/runner.h"

namespace sim {

struct ScenarioRun {
    std::string name;  // the file's name without folder and extension
    RunResult result;
};

// One row per line and block that can say it, in catalogue order.
struct CoverageRow {
    const CatalogueLine* line;
    const SpeakingBlock* block;
    std::vector<std::string> scenarios;  // those that made the block ask for the line
};

std::vector<CoverageRow> coverageTable(const std::vector<ScenarioRun>& runs);

// Prints the table and the rows no scenario made; true when there are none.
bool printCoverage(std::ostream& out, const std::vector<CoverageRow>& rows, size_t scenarioCount);


}  // namespace sim
