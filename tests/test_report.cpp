// The report reads at a glance: counts in words, a header over every column, the
// description under the name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/sim_support.h"

namespace {

TEST(Report, CountsReadAsWordsNeverAsAHexPrefix) {
    struct Case {
        const char* expectation;
        const char* reads;
    };
    const Case cases[] = {
        {R"("count": 0)", "\"WON_FIGHT\" never"},          {R"("count": 1)", "\"WON_FIGHT\" once"},
        {R"("count": 3)", "\"WON_FIGHT\" 3 times"},        {R"("min": 2)", "\"WON_FIGHT\" at least 2 times"},
        {R"("min": 1)", "\"WON_FIGHT\" at least once"},    {R"("max": 1)", "\"WON_FIGHT\" at most once"},
        {R"("max": 0)", "\"WON_FIGHT\" at most 0 times"},  {R"("min": 1, "max": 4)", "\"WON_FIGHT\" 1 to 4 times"},
        {R"("from_ms": 5)", "\"WON_FIGHT\" at least once within 5..end ms"},
    };
    for (const Case& c : cases) {
        const sim::Scenario scenario = simtest::scenario(std::string(R"({"name": "t", "duration_ms": 100, "expect": [{"line": "WON_FIGHT", )") +
                                                         c.expectation + "}]}");
        const std::vector<sim::ExpectationOutcome> outcomes = sim::checkExpectations(scenario, sim::RunResult{});
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].description, c.reads) << c.expectation;
    }
}

TEST(Report, HeadsEveryColumnAndPrintsTheDescriptionUnderTheName) {
    const sim::Scenario scenario = simtest::scenario(R"({"name": "Blizzard", "duration_ms": 2000,
        "description": "A rider spurs his horse in a storm, and this sentence runs on for long enough that it must be wrapped onto a second line.",
        "player": {"on_mount": true, "speed": 2.0}, "world": {"wind": 14.0, "pressed": {"2": ["INPUT_HORSE_SPRINT"]}},
        "expect": [{"line": "spurs_horse_blizzard", "count": 1}]})");
    const sim::RunResult result = sim::LinuxPlatform().run(scenario, {});
    std::ostringstream out;
    EXPECT_TRUE(sim::printReport(out, scenario, result));
    std::istringstream report(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(report, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 9u) << out.str();
    EXPECT_EQ(lines[0], "== <inline>: Blizzard");
    EXPECT_EQ(lines[1].rfind("   A rider spurs his horse", 0), 0u) << lines[1];
    EXPECT_LE(lines[1].size(), 100u);
    EXPECT_EQ(lines[2], "   wrapped onto a second line.") << "the description is not wrapped";
    EXPECT_NE(lines[3].find("game-function calls, 1 lines"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "       at ms  game timer  tick count   frame    tick  line                                     voice        record");
    EXPECT_EQ(lines[5].rfind("   +       0           0           0       0       0  spurs_horse_blizzard", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6], "   verdict  expectation: what was seen");
    EXPECT_EQ(lines[7], "   [met]    \"spurs_horse_blizzard\" once: 1 seen at +0 ms");
}

}  // namespace
