/*
 * Carries one world's figures between processes as a text line and turns the collected figures
 * into a table and a list of targets. toLine and fromLine must agree on the order of fields. The
 * targets look worlds up by name, and a world that is absent or failed makes its target unmeasured
 * instead of missed. Costs are judged after adding back the replay host's share of the avoided
 * calls, so the cache gets no credit for sparing the benchmark's own host.
 */
#include "bench/summary.h"

#include <cstdio>
#include <sstream>

namespace bench {

namespace {

// A native call through the real host costs at least this much; the cache's own cost must
// stay under a quarter of what the calls it saves would have cost.
constexpr double kCallMicroseconds = 0.1;

// What the frame cache keyed by hash and raw argument words cost in the pool battle before it
// was keyed by the row of the table of game functions, in the replay host's calls (about 63 us
// when a call took 7 ns): the time figures of one machine change with its load, their ratio to
// the replay host's call much less.
constexpr double kHashKeyedCacheCalls = 8700.0;

// When measured is false, met has no meaning and must not be read.
struct Target {
    std::string what;
    bool measured;
    bool met;
    std::string figures;
};

// Null for a failed world as well as an absent one, so callers never divide by its empty figures.
// The pointer is into the given vector and lives as long as that does.
const WorldFigures* find(const std::vector<WorldFigures>& all, const std::string& world) {
    for (const WorldFigures& f : all) {
        if (f.world == world && f.error.empty()) return &f;
    }
    return nullptr;
}

double perPed(size_t calls, int listed) { return static_cast<double>(calls) / listed; }

double avoidedCalls(const WorldFigures& f) { return static_cast<double>(f.counts.calls - f.cachedCalls); }

// The frame cache's own cost per tick: with it minus without, the replay host's share of the
// calls it saves counted against it, as if those calls were free.
double cacheMicroseconds(const WorldFigures& f) {
    // With 50 us cached, 60 us uncached, 3000 calls avoided and 7 ns a call, the result is 50 - 60
    // + 21 = 11 us: the cache looks 10 us faster, yet its own work costs 11.
    return f.cachedMicroseconds - f.uncachedMicroseconds + avoidedCalls(f) * f.hostNanosecondsPerCall / 1000.0;
}

double inHostCalls(const WorldFigures& f, double microseconds) {
    // Expresses a time in units of the replay host's call: 11 us at 7 ns a call is about 1571
    // calls.
    return microseconds * 1000.0 / f.hostNanosecondsPerCall;
}

// The tick's time once every call also goes through the real host.
double withGameCalls(double ownMicroseconds, size_t calls) {
    // 50 us of own time and 1000 calls give 50 + 100 = 150 us.
    return ownMicroseconds + static_cast<double>(calls) * kCallMicroseconds;
}

// Patterns may use fewer than three numbers, as printf ignores surplus arguments, but each
// conversion must take a double. Text beyond 159 characters is cut off.
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

Target perPedTarget(const std::vector<WorldFigures>& all, const std::string& world, double most) {
    const WorldFigures* f = find(all, world);
    // Measured exactly when the world was found; the wording of the target is filled in either
    // way.
    Target t{world + ": at most " + format("%.1f", most) + " calls per listed ped", f != nullptr, false, ""};
    if (!f) return t;
    const double value = perPed(f->cachedCalls, f->listed);
    t.met = value <= most;
    t.figures = format("%.2f (floor %.2f, without the cache %.2f)", value, perPed(f->counts.floor, f->listed),
                       perPed(f->counts.calls, f->listed));
    return t;
}

// Fewer calls than without the cache, and a cache that costs far less than the calls it saves.
std::vector<Target> savingTargets(const std::vector<WorldFigures>& all) {
    const WorldFigures* pool = find(all, "pool_battle");
    // A single unmeasured entry stands for the three targets below, which all need this world.
    if (!pool) return {{"pool_battle: 3.5x fewer calls, and the cache's cost", false, false, ""}};
    const double fewer = static_cast<double>(pool->counts.calls) / static_cast<double>(pool->cachedCalls);
    const double avoided = avoidedCalls(*pool);
    // The plain difference is just shown; the verdicts below use the net cost, which is the
    // stricter one.
    const double cost = pool->cachedMicroseconds - pool->uncachedMicroseconds;
    const double netCost = cacheMicroseconds(*pool);
    // A quarter of what the avoided calls would cost: 3000 calls at 0.1 us make 300 us, so the
    // budget is 75 us.
    const double budget = avoided * kCallMicroseconds / 4.0;
    const double calls = inHostCalls(*pool, netCost);
    // The third limit is 8700 / 4 = 2175 replay-host calls a tick. Counting in calls rather than
    // microseconds lets the same limit serve on machines of different speed.
    return {{"pool_battle: at least 3.5x fewer calls than without the cache", true, fewer >= 3.5, format("%.2fx", fewer)},
            {"pool_battle: own time with the cache minus without, under a quarter of avoided calls x 0.1 us", true,
             netCost < budget,
             format("%+.1f us, %+.1f us without the replay host's share, against %.1f us", cost, netCost, budget) +
                 format(" (%.0f calls avoided)", avoided)},
            {"pool_battle: the cache's own cost at most a quarter of the hash-keyed cache's, " +
                 format("%.0f replay-host calls a tick", kHashKeyedCacheCalls),
             true, calls <= kHashKeyedCacheCalls / 4.0,
             format("%.0f calls (%.1f us, %.2f ns a lookup)", calls, netCost,
                    netCost * 1000.0 / static_cast<double>(pool->counts.lookups))}};
}

Target floorTarget(const std::vector<WorldFigures>& all) {
    // Starts as met and unmeasured: the first good world makes it measured, and one world above
    // the limit is enough to turn it to missed for good.
    Target t{"every world: calls at most 1.02x the floor", false, true, ""};
    double worstRatio = 0.0;
    for (const WorldFigures& f : all) {
        if (!f.error.empty()) continue;
        const double ratio = static_cast<double>(f.cachedCalls) / static_cast<double>(f.counts.floor);
        t.measured = true;
        t.met = t.met && ratio <= 1.02;
        // The figures name the world with the highest ratio so far, so lower ones leave the text
        // alone.
        if (ratio <= worstRatio) continue;
        worstRatio = ratio;
        t.figures = "highest " + format("%.3fx", ratio) + " in " + f.world;
    }
    return t;
}

Target growthTarget(const std::vector<WorldFigures>& all) {
    const WorldFigures* big = find(all, "battle_1024_c4");
    const WorldFigures* half = find(all, "battle_0512_c4");
    // Twice the peds should give about twice the calls; 2.1 leaves 5 percent of room, while
    // quadratic growth would come out near 4.
    Target t{"linear growth: calls(1024) / calls(512) at most 2.1 with 4 companions", big && half, false, ""};
    if (!t.measured) return t;
    const double ratio = static_cast<double>(big->cachedCalls) / static_cast<double>(half->cachedCalls);
    t.met = ratio <= 2.1;
    t.figures = format("%.2f", ratio);
    return t;
}

std::vector<Target> targets(const std::vector<WorldFigures>& all) {
    std::vector<Target> list = {perPedTarget(all, "town_ride", 12.7), perPedTarget(all, "pool_battle", 13.5),
                                perPedTarget(all, "crowded_battle", 12.5)};
    for (const Target& t : savingTargets(all)) list.push_back(t);
    list.push_back(floorTarget(all));
    list.push_back(growthTarget(all));
    return list;
}

}  // namespace

std::string toLine(const WorldFigures& f) {
    std::ostringstream out;
    // Fields are separated by spaces, so a world's name must not contain one. The error comes
    // last, after a tab, because it may. Times are written with the stream's default six
    // significant digits, so 1234.567 arrives as 1234.57.
    out << f.world << ' ' << f.listed << ' ' << f.counts.calls << ' ' << f.counts.distinct << ' ' << f.counts.floor
        << ' ' << f.counts.lookups << ' ' << f.cachedCalls << ' ' << f.cachedMicroseconds << ' '
        << f.uncachedMicroseconds << ' ' << f.hostNanosecondsPerCall << '\t' << f.error;
    return out.str();
}

WorldFigures fromLine(const std::string& line) {
    WorldFigures f;
    const size_t tab = line.find('\t');
    // Without a tab the position is npos, and the whole line is read as figures.
    std::istringstream in(line.substr(0, tab));
    in >> f.world >> f.listed >> f.counts.calls >> f.counts.distinct >> f.counts.floor >> f.counts.lookups >>
        f.cachedCalls >> f.cachedMicroseconds >> f.uncachedMicroseconds >> f.hostNanosecondsPerCall;
    // The line break that ends the child's text lands in the error field. Left there, it would
    // make each measured world look failed, as a non-empty error means just that.
    if (tab != std::string::npos) f.error = line.substr(tab + 1);
    while (!f.error.empty() && (f.error.back() == '\n' || f.error.back() == '\r')) f.error.pop_back();
    return f;
}

void printSummary(const std::vector<WorldFigures>& all) {
    std::printf("\nPer tick, the plug-in as built (with the frame cache) and the same code without it:\n\n");
    std::printf("%-15s %6s | %8s %8s %6s | %8s %8s %7s | %7s %7s %7s | %9s %9s %6s %7s | %8s %8s %7s %6s | %9s %9s\n",
                "world", "listed", "calls", "no cache", "fewer", "distinct", "floor", "/floor", "per ped", "no cache",
                "floor", "own us", "no cache", "ratio", "host ns", "lookups", "cache us", "ns each", "calls",
                "at 0.1 us", "no cache");
    for (const WorldFigures& f : all) {
        // Failed worlds are left out before the ratios, whose divisors may be zero for them.
        if (!f.error.empty()) {
            std::printf("%-15s %6d | not measured: %s\n", f.world.c_str(), f.listed, f.error.c_str());
            continue;
        }
        // The arguments must follow the order of the header's columns. The fewer column divides
        // uncached calls by cached ones, while the ratio column divides the own times the same
        // way, so above 1 the cache wins in both.
        std::printf(
            "%-15s %6d | %8zu %8zu %5.2fx | %8zu %8zu %6.3fx | %7.2f %7.2f %7.2f | %9.1f %9.1f %5.2fx %7.1f | %8zu "
            "%8.1f %7.2f %6.0f | %9.0f %9.0f\n",
            f.world.c_str(), f.listed, f.cachedCalls, f.counts.calls,
            static_cast<double>(f.counts.calls) / static_cast<double>(f.cachedCalls), f.counts.distinct, f.counts.floor,
            static_cast<double>(f.cachedCalls) / static_cast<double>(f.counts.floor), perPed(f.cachedCalls, f.listed),
            perPed(f.counts.calls, f.listed), perPed(f.counts.floor, f.listed), f.cachedMicroseconds,
            f.uncachedMicroseconds, f.uncachedMicroseconds / f.cachedMicroseconds, f.hostNanosecondsPerCall,
            f.counts.lookups, cacheMicroseconds(f), cacheMicroseconds(f) * 1000.0 / static_cast<double>(f.counts.lookups),
            inHostCalls(f, cacheMicroseconds(f)), withGameCalls(f.cachedMicroseconds, f.cachedCalls),
            withGameCalls(f.uncachedMicroseconds, f.counts.calls));
    }
    std::printf("\nOwn us: CPU time per tick with the game's answers replayed by a host that does no work;\n"
                "it includes that host's share of each call, host ns, measured by asking it the tick's calls\n"
                "alone. Ratio: without the cache over with it. At 0.1 us: own time plus 0.1 us for each\n"
                "call through the real host. Floor: each distinct question once per stretch between two\n"
                "forgettings, plus every call whose answer may not be kept. Lookups: the cache's lookups\n"
                "per tick. Cache us: the cache's own cost, own us with it minus without plus the replay\n"
                "host's share of the calls it saves; ns each: per lookup; calls: in the replay host's calls.\n"
                "\nTargets:\n");
    for (const Target& t : targets(all)) {
        // Measured is tested first, because the floor target is still marked as met when no world
        // could be measured.
        const char* verdict = !t.measured ? "[not measured]" : t.met ? "[met]   " : "[MISSED]";
        std::printf("  %s %s%s%s\n", verdict, t.what.c_str(), t.figures.empty() ? "" : ": ", t.figures.c_str());
    }
}

}  // namespace bench
