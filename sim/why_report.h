// `drawl-sim run FILE --why LINE`: why a line did or did not come, tick by tick.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "emulator/line_catalogue.h"
#include "sim/runner.h"

namespace sim {

struct WhyWindow {
    uint32_t fromMs = 0;
    std::optional<uint32_t> toMs;  // the end of the run when unset
};

struct WhyRequest {
    const CatalogueLine* line = nullptr;
    WhyWindow window;
    bool windowGiven = false;
};

// False with `error` set when the request cannot be met (a window without a line, or a
// platform whose plug-in carries no explanations).
bool checkWhyRequest(const WhyRequest& request, const Platform& platform, std::string& error);

// The blocks to watch for `line`.
std::set<int32_t> whyBlocksOf(const CatalogueLine& line);

// For every block that can say `line`, each tick of the window where its answer changes:
// the test that stopped the line (with the ped or pair that got furthest), or that the
// line, or another one, was asked for.
void printWhy(std::ostream& out, const CatalogueLine& line, const RunResult& result, const WhyWindow& window);

}  // namespace sim
