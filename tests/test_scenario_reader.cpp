// What the runner prints of a scenario's own texts, and where a run's last frame falls.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/runner.h"
#include "scenario/scenario_checks.h"
#include "tests/sim_support.h"

namespace {

std::string headerOf(const std::string& nameAsJson) {
    const sim::Scenario s = simtest::scenario(R"({"name": )" + nameAsJson + R"(, "duration_ms": 10,
        "expect": [{"line": "*", "count": 0, "note": "quiet\n   PASS"}]})");
    std::ostringstream out;
    sim::printReport(out, s, sim::RunResult{});
    return out.str();
}

TEST(ScenarioReport, NamesAndNotesPrintEscapedSoNoneCanFakeALineOfTheReport) {
    struct Case {
        const char* name;  // as written in the file
        const char* printed;
    };
    const Case cases[] = {
        {R"("plain name")", "== <inline>: plain name\n"},
        {R"("two\n   PASS: 1 of 1 expectations met")", "== <inline>: two\\n   PASS: 1 of 1 expectations met\n"},
        {R"("\u001b[2Jcleared")", "== <inline>: \\x1B[2Jcleared\n"},
        {R"("tab\there, cr\r")", "== <inline>: tab\\there, cr\\r\n"},
        {R"("back\\slash")", "== <inline>: back\\\\slash\n"},
        {R"("c1 \u0085 next line")", "== <inline>: c1 \\u0085 next line\n"},
        {R"("Valentine — dusk")", "== <inline>: Valentine — dusk\n"},
    };
    for (const Case& c : cases) {
        const std::string report = headerOf(c.name);
        EXPECT_EQ(report.substr(0, report.find('\n') + 1), c.printed) << c.name;
        EXPECT_NE(report.find("(quiet\\n   PASS)"), std::string::npos) << "the note is escaped too";
        // Only the verdict line may start a line with PASS or FAIL.
        size_t verdicts = 0;
        for (size_t at = report.find("\n   PASS"); at != std::string::npos; at = report.find("\n   PASS", at + 1)) ++verdicts;
        EXPECT_EQ(verdicts, 1u) << report;
    }
}

TEST(ScenarioReader, TheLastFrameIsTheLastStartBeforeTheDuration) {
    struct Case {
        uint32_t durationMs;
        std::vector<uint32_t> frames;
        uint32_t lastFrameMs;
    };
    const Case cases[] = {
        {1, {17, 17, 16}, 0},       {17, {17, 17, 16}, 0},     {18, {17, 17, 16}, 17},
        {1000, {17, 17, 16}, 984},  {1001, {17, 17, 16}, 1000}, {1000, {100}, 900},
        {604800000, {17, 17, 16}, 604799984},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::lastFrameStartMs(c.durationMs, c.frames), c.lastFrameMs) << c.durationMs;
        // The runner agrees: it starts no frame at or after the duration.
        if (c.durationMs > 100000) continue;
        const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": )" + std::to_string(c.durationMs) +
                                                   R"(, "frame_ms": )" + nlohmann::json(c.frames).dump() + "}");
        uint64_t start = 0;
        for (uint64_t f = 0; f + 1 < result.frames; ++f) start += c.frames[f % c.frames.size()];
        EXPECT_EQ(start, c.lastFrameMs) << c.durationMs;
    }
}

}  // namespace
