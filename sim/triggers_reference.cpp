// `drawl-sim triggers` and `drawl-sim lines LINE`: what each trigger needs, made from the
// trigger registry and the tests its hooks name for --why, as the scenarios make them.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "core/trigger_registry.h"
#include "emulator/line_catalogue.h"
#include "scenario/scenario_checks.h"
#include "sim/commands.h"
#include "sim/scenario_files.h"
#include "sim/why_recorder.h"

namespace sim {

namespace {

struct StartingPoint {
    std::string file;
    double share = 0;  // of the scenario's lines, those the block said
};

struct Reference {
    std::vector<TestSeen> tests;             // every block's ways, each in its asking order
    std::map<int32_t, StartingPoint> start;  // block number: the scenario most about its lines
};

// Whether the file lies in the folder named after the block's family ("close quarters" in
// scenarios/close_quarters/).
bool inFamilyFolder(const std::string& file, int32_t block) {
    std::string folder(registry::kTick[block - 1].family);
    std::replace(folder.begin(), folder.end(), ' ', '_');
    return std::filesystem::path(file).parent_path().filename() == folder;
}

// The scenario in which the block's lines make up most of what was said, one in the family's
// own folder before others (the first of equals).
void noteStartingPoints(Reference& reference, const std::string& file, const std::vector<SpeechEvent>& speech) {
    std::map<int32_t, int32_t> said;
    for (const SpeechEvent& event : speech) ++said[event.block];
    for (const auto& [block, count] : said) {
        const double share = static_cast<double>(count) / static_cast<double>(speech.size());
        const bool own = inFamilyFolder(file, block);
        StartingPoint& best = reference.start[block];
        const bool bestOwn = !best.file.empty() && inFamilyFolder(best.file, block);
        if (best.file.empty() || (own && !bestOwn) || (own == bestOwn && share > best.share)) best = {file, share};
    }
}

// A value the same every time shows as it is; one that varied as "…".
std::string shownTest(const TestSeen& test) {
    std::string text;
    int next = 0;
    for (const char* p = test.stop.c_str(); *p; ++p) {
        const char* close = *p == '{' ? std::strchr(p, '}') : nullptr;
        if (!close || next > 1) {
            text.push_back(*p);
            continue;
        }
        const double value[2] = {test.values[next], 0};
        text += test.varied[next] ? "…" : formatStop(std::string(p, close + 1).c_str(), value);
        ++next;
        p = close;
    }
    return formatStop(text.c_str(), test.values);  // leaves out the `[value]` mark
}

std::string decidedBy(const std::string& value) {
    const int32_t decider = registry::deciderOf(value);
    if (decider == 0) return {};
    return " (`" + value + "`, decided by block " + std::to_string(decider) + ", " +
           std::string(registry::kTick[decider - 1].name) + ")";
}

// Built by appending: MinGW's GCC 12 takes a sum that starts from a literal for an
// overlapping copy and stops the build.
std::string inBackticks(std::string_view name) {
    std::string text = "`";
    text += name;
    text += '`';
    return text;
}

std::string restText(const registry::Rest& rest) {
    std::string text = inBackticks(rest.name);
    text += " on the ";
    text += registry::clockName(rest.clock);
    text += ": ";
    switch (rest.length) {
        case registry::Length::fixed: return text + std::to_string(rest.leastMs) + " ms";
        case registry::Length::drawn:
            return text + "drawn from " + std::to_string(rest.leastMs) + " to " + std::to_string(rest.mostMs) + " ms";
        case registry::Length::oneTick: return text + "until the next tick";
    }
    return text;
}

std::string lineText(const registry::LineUse& use) {
    std::string text = inBackticks(use.name);
    if (use.records == registry::onSecond) text += " (on the second speech record)";
    if (use.records == (registry::onMain | registry::onSecond)) text += " (on either speech record)";
    return text;
}

void printWay(std::ostream& out, const std::vector<TestSeen>& tests, int32_t number, const std::string& path) {
    int32_t step = 0;
    for (const TestSeen& test : tests) {
        if (test.block != number || test.path != path) continue;
        out << ++step << ". " << shownTest(test) << decidedBy(followedValue(test.stop.c_str())) << "\n";
    }
    if (step == 0) out << "(no scenario makes these tests)\n";
}

std::vector<std::string> waysOf(const std::vector<TestSeen>& tests, int32_t number) {
    std::vector<std::string> ways;
    for (const TestSeen& test : tests) {
        if (test.block == number && std::find(ways.begin(), ways.end(), test.path) == ways.end()) ways.push_back(test.path);
    }
    return ways;
}

void printBlock(std::ostream& out, const Reference& reference, int32_t number) {
    const registry::Block& block = registry::kTick[number - 1];
    out << "## " << number << ". " << block.name;
    if (!block.family.empty()) out << " (" << block.family << ")";
    out << "\n\n";
    if (!block.lines.empty()) {
        out << "Says, at most " << block.maxLinesPerTick << " a tick:\n";
        for (const registry::LineUse& use : block.lines) out << "- " << lineText(use) << "\n";
        out << "\n";
    }
    if (!block.decides.empty()) {
        out << "Decides";
        for (std::string_view value : block.decides) out << " `" << value << "`" << (value == block.decides.back() ? "" : ",");
        out << " for the blocks after it in the tick, and for those before it in the next tick.\n\n";
    }
    if (!block.rests.empty()) {
        out << "Rests and draws:\n";
        for (const registry::Rest& rest : block.rests) out << "- " << restText(rest) << "\n";
        out << "\n";
    }
    if (const auto start = reference.start.find(number); start != reference.start.end()) {
        out << "Start from: `" << start->second.file << "`\n\n";
    }
    const std::vector<std::string> ways = waysOf(reference.tests, number);
    if (ways.empty() && block.decides.empty() && block.lines.empty()) return;
    for (const std::string& way : ways) {
        out << (way.empty() ? std::string("What stops it, in asking order:") : "Then, for `" + way + "`:") << "\n\n";
        printWay(out, reference.tests, number, way);
        out << "\n";
    }
}

std::optional<Reference> collectReference(const std::vector<std::string>& paths, Platform& platform) {
    std::vector<std::string> files;
    try {
        files = paths.empty() ? bundledScenarioFiles() : scenarioFiles(paths);
    } catch (const std::exception& error) {
        usageError(error.what());
        return std::nullopt;
    }
    Reference reference;
    WatchOptions watch;
    watch.collectTests = true;
    for (const std::string& file : files) {
        const std::optional<Scenario> scenario = loadOrReport(file);
        if (!scenario) return std::nullopt;
        const RunResult result = runWatched(platform, *scenario, watch);
        if (!result.error.empty()) {
            std::cerr << "drawl-sim: " << file << ": run failed: " << result.error << "\n";
            return std::nullopt;
        }
        mergeTestsSeen(reference.tests, result.testsSeen);
        noteStartingPoints(reference, file, result.speech);
    }
    return reference;
}

bool explainingPlatform(const Platform& platform, const char* command) {
    if (platform.explains()) return true;
    std::cerr << "drawl-sim: " << command << " needs the Linux build, whose plug-in names its tests\n";
    return false;
}

// Every `[value]` mark names a value some block decides, and every decided value has a way
// of its decider's named for it: otherwise --why would follow a mark to nothing.
std::string unfollowedValue(const Reference& reference) {
    for (const TestSeen& test : reference.tests) {
        const std::string value = followedValue(test.stop.c_str());
        if (!value.empty() && registry::deciderOf(value) == 0) {
            return "the test \"" + test.stop + "\" marks [" + value + "], which no row of the trigger registry decides";
        }
    }
    for (int32_t number = 1; number <= registry::kBlockCount; ++number) {
        for (std::string_view value : registry::kTick[number - 1].decides) {
            const bool named = std::any_of(reference.tests.begin(), reference.tests.end(), [&](const TestSeen& t) {
                return t.block == number && (t.path == value || t.path.starts_with(std::string(value) + ":"));
            });
            if (!named) return "block " + std::to_string(number) + " decides " + std::string(value) + " but names no way for it";
        }
    }
    return {};
}

}  // namespace

int triggersCommand(const std::vector<std::string>& paths, Platform& platform) {
    if (!explainingPlatform(platform, "triggers")) return 2;
    const std::optional<Reference> reference = collectReference(paths, platform);
    if (!reference) return 2;
    if (const std::string fault = unfollowedValue(*reference); !fault.empty()) {
        std::cerr << "drawl-sim: " << fault << "\n";
        return 1;
    }
    std::cout << "# What each trigger needs\n\n"
                 "Made by `tools/update-triggers-doc.sh` (`drawl-sim triggers`) from the trigger registry and the\n"
                 "tests each trigger names for `--why`, as the bundled scenarios make them: do not edit it by\n"
                 "hand. `drawl-sim lines LINE` prints the part for one line.\n\n"
                 "Blocks run in this order every tick. Each test reads as what stops the line when it fails,\n"
                 "with the scenario fields that drive it in backticks; a value shown as … differs from run to\n"
                 "run. A test of a value another block decides names that block: those before it decide it in\n"
                 "the same tick, those after it in the tick before. Tests no bundled scenario makes are not\n"
                 "listed. A block without a test of the player speaking may ask again while he still speaks:\n"
                 "an expectation counts those requests too unless it says `\"requests\": \"in_silence\"`.\n\n";
    for (int32_t number = 1; number <= registry::kBlockCount; ++number) printBlock(std::cout, *reference, number);
    return 0;
}

int lineReferenceCommand(const std::string& name, const std::vector<std::string>& paths, Platform& platform) {
    const CatalogueLine* line = findCatalogueLine(name);
    if (!line) return usageError("\"" + name + "\" is not a line the plug-in can say" + lineSuggestion(name));
    if (!explainingPlatform(platform, "lines LINE")) return 2;
    const std::optional<Reference> reference = collectReference(paths, platform);
    if (!reference) return 2;
    for (const SpeakingBlock* block : line->blocks) {
        if (block) printBlock(std::cout, *reference, block->number);
    }
    return 0;
}

}  // namespace sim
