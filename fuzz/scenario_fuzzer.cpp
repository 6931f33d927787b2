// libFuzzer target: the scenario reader. Whatever the file holds, reading it either gives a
// scenario whose every timeline change applies to its world, or refuses it by naming the
// field (or, for text that is not JSON at all, saying so). Nothing else may escape.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scenario/scenario.h"

namespace {

[[noreturn]] void escaped(const char* what, const char* message) {
    std::fprintf(stderr, "drawl-fuzz: the scenario reader let %s escape: %s\n", what, message);
    std::abort();
}

void applyTimeline(const sim::Scenario& scenario) {
    sim::World world = scenario.world;
    for (const sim::TimelineEntry& entry : scenario.timeline) {
        try {
            sim::applyChanges(world, entry);
        } catch (const std::exception& error) {
            escaped("a timeline change it had accepted fail during the run", error.what());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        applyTimeline(sim::parseScenario(text, "fuzz.json"));
    } catch (const sim::ScenarioError& error) {
        if (error.path.empty() || !*error.what()) escaped("a refusal without a field or a reason", error.what());
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()).rfind("invalid JSON", 0) != 0) escaped("an error naming no field", error.what());
    } catch (const std::exception& error) {
        escaped("an error naming no field", error.what());
    }
    return 0;
}
