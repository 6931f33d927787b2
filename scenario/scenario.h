// Scenario files: a world, its changes over game time, and what must be said.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/stage.h"
#include "emulator/world.h"

namespace sim {

// A malformed scenario: `path` is the JSON path of the offending field ("$.peds[1].health").
struct ScenarioError : std::runtime_error {
    ScenarioError(std::string fieldPath, const std::string& text)
        : std::runtime_error(text), path(std::move(fieldPath)), message(text) {}
    std::string path;
    std::string message;  // what() in full, should a text of the file hold a NUL character
};

// Something the file says that the runner reads otherwise than it seems to mean (a number
// no float holds, a name a letter away from one the plug-in knows): the run goes ahead.
struct ScenarioWarning {
    std::string path;
    std::string message;
};

struct TimelineEntry {
    uint32_t atMs = 0;
    nlohmann::json changes;  // validated at load; applied when the game time reaches atMs
    std::string path;
};

// Which requests an expectation counts: every one, or only those the player made while not
// already speaking (the stand-in plays a request over a running line; see docs/scenarios.md).
enum class CountedRequests { all, inSilence };

struct Expectation {
    std::string line;  // "*" for any line
    std::optional<std::string> voice;
    std::optional<std::string> record;  // "main" or "second"
    std::optional<uint32_t> fromMs;
    std::optional<uint32_t> toMs;
    std::optional<int64_t> count;
    std::optional<int64_t> min;
    std::optional<int64_t> max;
    std::optional<std::string> sameTickAs;
    std::optional<uint32_t> minGapMs;
    std::optional<uint32_t> maxGapMs;
    CountedRequests requests = CountedRequests::all;
    std::string note;
};

// Hashes by name: the first name the file wrote for each, then the plug-in's own names.
using HashNames = std::map<uint32_t, std::string>;

// The stage the stand-in runs, with the file's own words: its title, its timeline as written
// (the stage's changes apply it) and what must be said.
struct Scenario : Stage {
    std::string file;
    std::string name;
    std::string description;
    std::vector<TimelineEntry> timeline;
    std::vector<Expectation> expectations;
    std::vector<ScenarioWarning> warnings;  // each given once, at load
    HashNames hashNames;  // groups, models, weapons and controls, for the tools to name them
};

// Reads and checks a scenario ("-" reads standard input); throws ScenarioError (bad field)
// or std::runtime_error (bad file or JSON).
Scenario loadScenarioFile(const std::string& file);
Scenario parseScenario(const std::string& text, const std::string& file);

// The groups, models, weapons and controls the plug-in knows, by the game's names, where
// `names` gives the hash no name of its own.
void addPluginsNames(HashNames& names);

// Applies one validated timeline entry's changes to the world.
void applyChanges(World& world, const TimelineEntry& entry);

}  // namespace sim
