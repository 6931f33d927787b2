// A host may start the script again without loading the module afresh: the second start
// must hear what the first heard, so nothing one run left in the shared state may carry over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/linux/linux_platform.h"
#include "tests/sim_support.h"

namespace {

// A blizzard line at once, whose rest outlasts the run and stays in its gate, then a fight
// whose state (in combat, its seconds, the taunt gate) is still up when the run ends.
constexpr const char* kWorld = R"({
  "name": "restart", "duration_ms": 15000, "speech_ms": 0,
  "player": {"on_mount": true, "speed": 3.0},
  "world": {"wind": 15.0, "pressed": {"2": ["INPUT_HORSE_SPRINT"]}},
  "timeline": [
    {"at_ms": 2000, "player": {"in_combat": true},
     "add_peds": [{"id": "foe", "pos": [5, 0, 0], "shooting": true, "combat_with": ["player"],
                   "combat_sees": ["player"]}]}
  ]
})";

std::vector<std::string> linesOf(const sim::RunResult& result) {
    std::vector<std::string> lines;
    for (const sim::SpeechEvent& e : result.speech) {
        lines.push_back(std::to_string(e.frame) + " " + e.line + " " + e.record);
    }
    return lines;
}

// Both runs in one child process, the module loaded once, as such a host would.
void runTwiceInOneModule() {
    const sim::Scenario world = simtest::scenario(kWorld);
    const sim::RunResult first = sim::runLinkedPlugin(world, {});
    const sim::RunResult second = sim::runLinkedPlugin(world, {});
    const bool heardAlike = first.error.empty() && second.error.empty() && !first.speech.empty() &&
                            linesOf(first) == linesOf(second);
    std::exit(heardAlike ? 0 : 1);
}

TEST(ScriptRestart, ASecondStartInTheSameModuleHearsWhatTheFirstHeard) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runTwiceInOneModule(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
