// The benchmark's figures per world, their way from a measuring child to the parent, and
// the summary with the targets.
#pragma once

#include <string>
#include <vector>

#include "bench/tick_counts.h"

namespace bench {

struct WorldFigures {
    std::string world;
    int listed = 0;
    TickCounts counts;  // of the tick without the frame cache
    size_t cachedCalls = 0;
    double cachedMicroseconds = 0.0;
    double uncachedMicroseconds = 0.0;
    double hostNanosecondsPerCall = 0.0;  // the replay host's own share of each call
    std::string error;  // empty when measured
};

std::string toLine(const WorldFigures& figures);
WorldFigures fromLine(const std::string& line);

// Prints the per-world table and how each target fares.
void printSummary(const std::vector<WorldFigures>& figures);

}  // namespace bench
