// What one recorded tick asked of the game, counted the ways the frame cache is judged by.
#pragma once

#include <cstddef>

#include "bench/bench_host.h"

namespace bench {

struct TickCounts {
    size_t calls = 0;     // native calls the game answered
    size_t distinct = 0;  // distinct (hash, arguments) pairs among them
    // The fewest calls the fixed asking order allows: each distinct pair once per stretch
    // between two forgettings, and every call whose answer may not be kept.
    size_t floor = 0;
    size_t lookups = 0;   // calls whose answer the frame cache may keep: the lookups it makes
};

// Counted on a tick of the plug-in built without the frame cache, which asks the game
// every question the code asks.
TickCounts countTick(const TickRecord& uncachedTick);

}  // namespace bench
