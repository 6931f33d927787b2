// The soak's checker itself: a gap one millisecond short of a family's least spacing, or a
// taunt pass one tick into a drawn pause, must be reported with its frame.
#include <gtest/gtest.h>

#include <string>

#include "soak/spacing_rules.h"
#include "tests/sim_support.h"

namespace {

constexpr uint64_t kWantedLevelNative = hashOf("GET_PLAYER_WANTED_LEVEL");

sim::SpeechEvent line(const std::string& name, uint32_t gameTimer, uint32_t tickCount, uint64_t frame) {
    sim::SpeechEvent event;
    event.line = name;
    event.gameTimer = gameTimer;
    event.tickCount = tickCount;
    event.frame = frame;
    return event;
}

TEST(SoakSpacing, AGapShortOfAFamilysLeastSpacingIsReportedWithItsFrame) {
    struct Case {
        const char* first;
        const char* second;
        uint32_t gameGapMs;
        uint32_t tickGapMs;
        bool broken;
    };
    const Case cases[] = {
        {"player_under_fire_near", "player_under_fire_far", 44999, 44999, true},
        {"player_under_fire_near", "player_under_fire_near", 45000, 45000, false},
        {"law_near_miss_on_player_pos", "law_near_miss_on_player_neg", 59999, 59999, true},
        {"spurs_horse_blizzard", "spurs_horse_blizzard", 40000000, 29999999, true},  // by the tick count
        {"spurs_horse_blizzard", "spurs_horse_blizzard", 1000, 30000000, false},
        {"LOOTING_MALE_BODY", "LOOTING_FEMALE_BODY", 5999, 5999, true},
        {"WON_FIGHT_ODRISCOLL", "WON_FIGHT", 4999, 4999, true},
        {"player_under_fire_near", "law_near_miss_on_player_pos", 1, 1, false},  // two families
        {"PLAYER_TAUNT_LAW_POS_NEAR", "PLAYER_TAUNT_LAW_POS_NEAR", 16, 16, false},  // bursts are theirs
    };
    for (const Case& c : cases) {
        simtest::DirectHost direct(R"({"name": "t", "duration_ms": 100000, "clock": {"game_timer_start": 50000}})");
        soak::SpacingChecker checker(direct.scenario.gameTimerStart);
        checker.speechRecorded(direct.host, line(c.first, 100000, 100000, 7));
        checker.speechRecorded(direct.host, line(c.second, 100000 + c.gameGapMs, 100000 + c.tickGapMs, 9));
        ASSERT_EQ(checker.violations().size(), c.broken ? 1u : 0u) << c.first << " then " << c.second;
        if (c.broken) {
            EXPECT_EQ(checker.violations()[0].frame, 9u);
        }
    }
}

// A line no row of the registry holds is never a silent pass: no spacing could hold it.
TEST(SoakSpacing, ALineTheRegistryDoesNotHoldIsReported) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 100000})");
    soak::SpacingChecker checker(direct.scenario.gameTimerStart);
    checker.speechRecorded(direct.host, line("NOT_A_LINE_OF_THE_PLUG_IN", 1000, 1000, 5));
    ASSERT_EQ(checker.violations().size(), 1u);
    EXPECT_EQ(checker.violations()[0].frame, 5u);
    EXPECT_NE(checker.violations()[0].what.find("core/trigger_registry.h"), std::string::npos);
}

TEST(SoakSpacing, TheUnseenFireLineKeepsItsRestFromTheScriptsStart) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 100000, "clock": {"game_timer_start": 50000}})");
    soak::SpacingChecker checker(direct.scenario.gameTimerStart);
    checker.speechRecorded(direct.host, line("player_under_fire_unseen", 59999, 0, 3));
    EXPECT_EQ(checker.violations().size(), 1u);
}

// A pass through the taunt body (the wanted-level query), its first draw (25 % 100: a pause)
// and the pause's draw (0: five seconds).
void passWithPause(soak::SpacingChecker& checker, const sim::StandIn& host) {
    checker.nativeCalled(host, kWantedLevelNative);
    checker.crtRandDrawn(host, 25);
    checker.crtRandDrawn(host, 0);
}

TEST(SoakSpacing, ATauntPassInsideADrawnPauseIsReported) {
    for (const int32_t framesLater : {4, 5}) {
        simtest::DirectHost direct(R"({"name": "t", "duration_ms": 100000, "frame_ms": [1000]})");
        soak::SpacingChecker checker(direct.scenario.gameTimerStart);
        passWithPause(checker, direct.host);
        for (int32_t i = 0; i < framesLater; ++i) direct.host.scriptWait(0);  // a tick, a frame
        checker.nativeCalled(direct.host, kWantedLevelNative);
        EXPECT_EQ(checker.violations().size(), framesLater == 4 ? 1u : 0u) << framesLater << " s after the pause began";
    }
}

TEST(SoakSpacing, TwoTauntPassesInOneTickAreReported) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 100000})");
    soak::SpacingChecker checker(direct.scenario.gameTimerStart);
    checker.nativeCalled(direct.host, kWantedLevelNative);
    checker.crtRandDrawn(direct.host, 99);  // no pause
    checker.nativeCalled(direct.host, kWantedLevelNative);
    EXPECT_EQ(checker.violations().size(), 1u);
}

}  // namespace
