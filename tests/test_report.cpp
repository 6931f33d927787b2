// The report reads at a glance: counts in words, a header over every column, the
// description under the name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/sim_support.h"

namespace {

// The wording is built from the expectation alone, so no scenario is run: each row's fields go
// into a one-expectation scenario, and only the description of its outcome is compared.
TEST(Report, CountsReadAsWordsNeverAsAHexPrefix) {
    struct Case {
        const char* expectation;
        const char* reads;
    };
    // A count of one reads "once" and an exact zero "never", but a maximum of zero keeps its
    // figure. The last row gives neither count nor end: it reads as at least one request, in a
    // window that runs to "end".
    const Case cases[] = {
        {R"("count": 0)", "\"WON_FIGHT\" never"},          {R"("count": 1)", "\"WON_FIGHT\" once"},
        {R"("count": 3)", "\"WON_FIGHT\" 3 times"},        {R"("min": 2)", "\"WON_FIGHT\" at least 2 times"},
        {R"("min": 1)", "\"WON_FIGHT\" at least once"},    {R"("max": 1)", "\"WON_FIGHT\" at most once"},
        {R"("max": 0)", "\"WON_FIGHT\" at most 0 times"},  {R"("min": 1, "max": 4)", "\"WON_FIGHT\" 1 to 4 times"},
        {R"("from_ms": 5)", "\"WON_FIGHT\" at least once within 5..end ms"},
    };
    for (const Case& c : cases) {
        // The prefix stops after the comma that follows the line's name, so a row must supply at
        // least one complete field; the suffix then closes the expectation, the list and the
        // scenario.
        const sim::Scenario scenario = simtest::scenario(std::string(R"({"name": "t", "duration_ms": 100, "expect": [{"line": "WON_FIGHT", )") +
                                                         c.expectation + "}]}");
        const std::vector<sim::ExpectationOutcome> outcomes = sim::checkExpectations(scenario, sim::RunResult{});
        // Fatal, since the next line indexes the first outcome.
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].description, c.reads) << c.expectation;
    }
}

TEST(Report, HeadsEveryColumnAndPrintsTheDescriptionUnderTheName) {
    // The description has 121 characters. Its first 93, up to "must be", make 96 with the indent
    // of three; " wrapped" would bring that to 104, over the limit of 100 checked below, so the
    // break falls before that word.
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
    // The checks below index by position up to lines[7], so a shorter report ends the test here
    // and is printed whole.
    ASSERT_GE(lines.size(), 9u) << out.str();
    EXPECT_EQ(lines[0], "== <inline>: Blizzard");
    EXPECT_EQ(lines[1].rfind("   A rider spurs his horse", 0), 0u) << lines[1];
    EXPECT_LE(lines[1].size(), 100u);
    EXPECT_EQ(lines[2], "   wrapped onto a second line.") << "the description is not wrapped";
    // Matched by substring, which leaves the number of game-function calls open.
    EXPECT_NE(lines[3].find("game-function calls, 1 lines"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "       at ms  game timer  tick count   frame    tick  line                                     voice        record");
    // Only the start of the row is compared, so the voice and record may change without failing
    // this test.
    EXPECT_EQ(lines[5].rfind("   +       0           0           0       0       0  spurs_horse_blizzard", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6], "   verdict  expectation: what was seen");
    EXPECT_EQ(lines[7], "   [met]    \"spurs_horse_blizzard\" once: 1 seen at +0 ms");
}

// Three requests of one line, the second made while the first still played.
sim::RunResult threeRequestsOneOverSpeech() {
    sim::RunResult result;
    // The gaps are 500 and 7500 ms; without the middle request, the one flagged as over speech, a
    // single gap of 8000 ms remains.
    for (const auto& [atMs, over] : {std::pair{1000u, false}, std::pair{1500u, true}, std::pair{9000u, false}}) {
        sim::SpeechEvent e;
        e.offsetMs = atMs;
        e.line = "WON_FIGHT";
        e.voice = "arthur";
        e.record = "main";
        e.alreadySpeaking = over;
        result.speech.push_back(e);
    }
    return result;
}

TEST(Report, AnExpectationCountsEveryRequestOrOnlyThoseAskedInSilence) {
    struct Case {
        const char* fields;
        bool met;
        const char* detail;
    };
    // Leaving out "requests" counts the same as "all". With a minimum gap of 1000 ms, the 500 ms
    // before +1500 fails when everything counts, while in silence that request drops out and 8000
    // ms passes. The detail still mentions what was left out.
    const Case cases[] = {
        {R"("count": 3)", true, "3 seen at +1000, 1500, 9000 ms"},
        {R"("count": 3, "requests": "all")", true, "3 seen at +1000, 1500, 9000 ms"},
        {R"("count": 2, "requests": "in_silence")", true,
         "2 seen at +1000, 9000 ms (and 1 asked while already speaking, not counted)"},
        {R"("count": 3, "requests": "in_silence")", false,
         "2 seen at +1000, 9000 ms (and 1 asked while already speaking, not counted)"},
        {R"("min_gap_ms": 1000, "requests": "in_silence")", true,
         "2 seen at +1000, 9000 ms (and 1 asked while already speaking, not counted)"},
        {R"("min_gap_ms": 1000)", false, "3 seen at +1000, 1500, 9000 ms; a gap of 500 ms before +1500 ms"},
    };
    for (const Case& c : cases) {
        const sim::Scenario scenario = simtest::scenario(
            std::string(R"({"name": "t", "duration_ms": 10000, "expect": [{"line": "WON_FIGHT", )") + c.fields + "}]}");
        const std::vector<sim::ExpectationOutcome> outcomes = sim::checkExpectations(scenario, threeRequestsOneOverSpeech());
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].met, c.met) << c.fields;
        EXPECT_EQ(outcomes[0].detail, c.detail) << c.fields;
    }
}

TEST(Report, SaysWhenAnExpectationCountsOnlyRequestsAskedInSilence) {
    const sim::Scenario scenario = simtest::scenario(
        R"({"name": "t", "duration_ms": 100, "expect": [{"line": "WON_FIGHT", "count": 1, "requests": "in_silence"}]})");
    // With nothing requested the expectation is unmet, but only its wording is compared here.
    EXPECT_EQ(sim::checkExpectations(scenario, sim::RunResult{})[0].description,
              "\"WON_FIGHT\" once, counting only those asked in silence");
}

}  // namespace
