// --why for one line of each family: tick by tick, the test that held the line back, in the
// trigger's words (for a scan with the ped or pair that got furthest), and the tick it was
// asked for. Each case follows the story its bundled scenario tells.
#include <gtest/gtest.h>

#include <sstream>

#include "core/trigger_registry.h"
#include "emulator/linux/linux_platform.h"
#include "sim/runner.h"
#include "sim/why_report.h"

namespace {

// One row of the table. The scenario runs with the blocks that can say `line` watched, and the
// report over `window` must then equal `expected` as a whole, so a row too many, a row too few or
// a missing final newline fails the case.
struct WhyCase {
    // Also becomes the test's name, so it must be unique in the table and hold nothing but
    // letters, digits, spaces, hyphens and underscores.
    const char* family;
    const char* scenario;  // under scenarios/
    const char* line;
    // Start and end in ms from the start of the run. An empty end, as in {0, {}}, sets no upper
    // limit. Both ends belong to the window: the engagement case ends at 22000 and still expects
    // the row at +22000 ms.
    sim::WhyWindow window;
    const char* expected;  // the lines after each block's heading
};

// A row stands for a run of ticks with the same verdict: riding's row at tick 0 holds until tick
// 59, since the next one starts at tick 60. Tick length differs by scenario, so +9000 ms is tick
// 900 in one and +1000 ms is tick 60 in another. In the looting case tick 480 began at +8000 ms
// and the line was asked for 1000 ms into it, so the row gives both times. Where two blocks say
// the line, the second block's rows start again at the head of the window.
const WhyCase kCases[] = {
    {"riding", "riding/blizzard_spur_thresholds.json", "spurs_horse_blizzard", {0, {}},
     R"(   +       0 ms  tick      0  `wind` not above 12
   +    1000 ms  tick     60  player's `speed` 5 m/s not below 5
   +    2000 ms  tick    120  a hostile within 30 m (`combat_with` the player, `pos`)
   +    3000 ms  tick    180  horse sprint not `pressed` on pad 2
   +    4000 ms  tick    240  asked for
   +    4017 ms  tick    241  rest until tick count 30045000
)"},
    {"post-fight", "fight/post_fight_hostile_near.json", "WON_FIGHT_RANCHERS_DOM", {9000, 19500},
     R"(   +    9000 ms  tick    900  fallen: closed until fight seconds reach 10 (now 9) <- fight_tracker in the tick before: counted a second until tick count 9010
   +    9020 ms  tick    902  fallen: not `dead`
   +   12000 ms  tick   1200  fallen: a hostile within 30 m (`combat_with` the player, `pos`)
   +   14000 ms  tick   1400  fallen: dwell until game timer 19000
   +   19000 ms  tick   1900  asked for
   +   19010 ms  tick   1901  fallen: dwell until game timer 24010
)"},
    {"engagement", "fight/engage_gang_draw.json", "player_combat_engage_gang", {9000, 22000},
     R"(   +    9000 ms  tick    900  dutch + near_gunman: fight seconds 9 < 10 <- fight_tracker in the tick before: counted a second until tick count 9010
   +    9020 ms  tick    902  dutch + near_gunman: `game_random` draw 49 < 50
   +   20000 ms  tick   2000  dutch + near_gunman: dwell until game timer 22000
   +   22000 ms  tick   2200  asked for
)"},
    {"gunfire", "gunfire/missed_shot_range.json", "MISSED_TARGET_URGENT", {0, {}},
     R"(   +       0 ms  tick      0  foe: nearer than 15 m (`pos`)
   +    3000 ms  tick    180  foe: dwell until game timer 3500
   +    3500 ms  tick    210  asked for
   +    3517 ms  tick    211  foe: dwell until game timer 4017
   +    3700 ms  tick    222  player not aiming (INPUT_AIM `pressed` on pad 0)
)"},
    // Two blocks say this line; each is reported.
    {"close quarters", "close_quarters/close_quarters_unseen_seen.json", "player_taunt_enemy_unseen", {14000, 30000},
     R"(   +   14000 ms  tick    840  micah: companion beyond 30 m (`pos`)
   +   14050 ms  tick    843  said: quiet until a tick with several enemies
   +   25000 ms  tick   1500  several enemies
   +   25200 ms  tick   1512  micah + outlaw: dwell until game timer 29200
   +   29200 ms  tick   1752  asked for
   +   29217 ms  tick   1753  said: quiet until a tick with several enemies
   +   14000 ms  tick    840  outlaw: dwell until game timer 14034
   +   14034 ms  tick    842  outlaw: the player sees the enemy (`sees_in_front`)
   +   14050 ms  tick    843  said: quiet until a tick with several enemies
   +   25000 ms  tick   1500  several enemies
   +   25200 ms  tick   1512  outlaw: dwell until game timer 30200
   +   29200 ms  tick   1752  said: quiet until a tick with several enemies
)"},
    {"cover", "cover/pinned_cover_ticks_21.json", "PLAYER_PINNED_IN_COVER", {1900, 8200},
     R"(   +    1900 ms  tick     19  cover ticks 20 < 21
   +    2000 ms  tick     20  micah: dwell until game timer 7000
   +    2100 ms  tick     21  said: quiet until the player, in cover, is above half health
   +    8000 ms  tick     80  player above half health (`health` at least half `max_health`)
   +    8100 ms  tick     81  asked for
   +    8200 ms  tick     82  said: quiet until the player, in cover, is above half health
)"},
    {"shop", "everyday/shop_clothing_draw.json", "PLAYER_SHOP_THANKS_NEUTRAL", {0, {}},
     R"(   +       0 ms  tick      0  no line in this visit
   +    3000 ms  tick    180  still in the shop (`interior_scene`)
   +    5000 ms  tick    300  asked for
   +    5017 ms  tick    301  no line in this visit
)"},
    {"looting", "everyday/loot_reach.json", "LOOTING_MALE_BODY", {0, {}},
     R"(   +       0 ms  tick      0  micah + body: body not within 0.5 m (`pos`)
   +    4000 ms  tick    240  micah + body: companion beyond 10 m (`pos`)
   +    9000 ms  tick    480 (begun +8000 ms)  asked for
   +    9017 ms  tick    481  player speaking (`ambient_speech`, or `speech_ms` after a line)
)"},
    {"taunts", "taunts/taunt_law.json", "PLAYER_TAUNT_LAW_POS_NEAR", {9000, 24100},
     R"(   +    9000 ms  tick    900  fight seconds 9 < 10 <- fight_tracker in this tick: counted a second until tick count 9010
   +    9010 ms  tick    901  asked for
   +    9020 ms  tick    902  drew a pause (`crt_rand`)
   +    9030 ms  tick    903  pause until tick count 14020
   +   14020 ms  tick   1402  `wanted_level` 0 not above 0
   +   14030 ms  tick   1403  drew a pause (`crt_rand`)
   +   14040 ms  tick   1404  pause until tick count 19030
   +   19030 ms  tick   1903  last ped of `group` REL_BOUNTY_HUNTER fighting the player
   +   19040 ms  tick   1904  drew a pause (`crt_rand`)
   +   19050 ms  tick   1905  pause until tick count 24040
   +   24040 ms  tick   2404  asked for
   +   24050 ms  tick   2405  law draw below 50 (`crt_rand`)
   +   24060 ms  tick   2406  drew a pause (`crt_rand`)
   +   24070 ms  tick   2407  pause until tick count 29060
)"},
    // A value the fight tracker decides, followed to the tracker's own tests: the outlaw
    // cannot see the player in combat until 12 s.
    {"taunt ready", "taunts/taunt_waits_for_combat_sees.json", "PLAYER_TAUNT_SINGLE_ENEMY_POS_NEAR", {9000, 12000},
     R"(   +    9000 ms  tick    900  fight seconds 9 < 10 <- fight_tracker in this tick: counted a second until tick count 9010
   +    9010 ms  tick    901  no taunt ready <- fight_tracker in this tick: the foe aimed at: no `aim_target`; a foe who sees the player: outlaw: `combat_sees` lacks the player
   +   12000 ms  tick   1200  asked for
)"},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside WhyCase.
// Without it a failing case would be shown as raw bytes instead of the scenario and line needed to
// run it again.
void PrintTo(const WhyCase& c, std::ostream* out) { *out << c.family << ": " << c.scenario << " --why " << c.line; }

// The why section without its headings, which name the blocks and the window.
std::string whyLines(const WhyCase& c) {
    const sim::CatalogueLine* line = sim::findCatalogueLine(c.line);
    // ASSERT_NE returns nothing and so cannot be used in a function that returns a string. The
    // failure is recorded here, and the next line leaves before the pointer is used.
    EXPECT_NE(line, nullptr);
    if (!line) return {};
    // The path is built from the source directory, so the test does not depend on the directory it
    // is started in.
    const sim::Scenario scenario = sim::loadScenarioFile(std::string(DRAWL_SOURCE_DIR) + "/scenarios/" + c.scenario);
    sim::WatchOptions watch;
    // The blocks have to be named before the run, because verdicts are recorded as the ticks pass
    // and only for watched blocks.
    watch.whyBlocks = sim::whyBlocksOf(*line);
    sim::LinuxPlatform platform;
    const sim::RunResult result = sim::runWatched(platform, scenario, watch);
    // A run that ends in an error fails the case here, but the report is still built, so the rows
    // that differ are shown beside the error.
    EXPECT_EQ(result.error, "");
    std::ostringstream out;
    sim::printWhy(out, *line, result, c.window);
    std::istringstream in(out.str());
    std::string text;
    for (std::string row; std::getline(in, row);) {
        // Headings start with three spaces and "why ", verdict rows with three spaces and "+", so
        // the prefix is enough to tell them apart. std::getline strips the newline, which is put
        // back to match the raw strings in the table.
        if (row.rfind("   why ", 0) != 0) text += row + "\n";
    }
    return text;
}

// Carries nothing but the parameter. The instantiation below registers its tests under
// OneLinePerFamily/WhyReport, so the plain TEST further down can use the name WhyReport without
// mixing two fixtures in one suite.
class WhyReport : public testing::TestWithParam<WhyCase> {};

TEST_P(WhyReport, NamesEachTestThatHeldTheLineBack) {
    const WhyCase& c = GetParam();
    EXPECT_EQ(whyLines(c), c.expected) << c.scenario << " --why " << c.line;
}

INSTANTIATE_TEST_SUITE_P(OneLinePerFamily, WhyReport, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WhyCase>& info) {
                             std::string name = info.param.family;
                             for (char& ch : name) {
                                 // GoogleTest accepts only letters, digits and underscores in a
                                 // parameter's name: "post-fight" becomes post_fight and "close
                                 // quarters" close_quarters. Two families that differ only in
                                 // these characters would clash.
                                 if (ch == ' ' || ch == '-') ch = '_';
                             }
                             return name;
                         });

TEST(WhyReport, HeadsEachBlockThatCanSayTheLine) {
    const sim::CatalogueLine* line = sim::findCatalogueLine("player_taunt_enemy_unseen");
    ASSERT_NE(line, nullptr);
    // Block numbers are looked up by name and put into the expected text, so the test does not
    // have to be edited when the registry numbers its blocks differently.
    const int32_t engageLast = registry::numberOf("engage_last");
    const int32_t unseenTaunt = registry::numberOf("unseen_taunt");
    EXPECT_EQ(sim::whyBlocksOf(*line), (std::set<int32_t>{engageLast, unseenTaunt}));
    // A result with no verdicts needs no scenario to run. It shows that a block which never ran in
    // the window still gets its heading, and a row saying so, instead of vanishing from the
    // report.
    sim::RunResult empty;
    std::ostringstream out;
    sim::printWhy(out, *line, empty, {500, 900});
    EXPECT_EQ(out.str(),
              "   why \"player_taunt_enemy_unseen\" from block " + std::to_string(engageLast) +
                  " (engage_last), +500 ms to +900 ms:\n"
              "   (the block did not run in the window)\n"
              "   why \"player_taunt_enemy_unseen\" from block " + std::to_string(unseenTaunt) +
                  " (unseen_taunt), +500 ms to +900 ms:\n"
              "   (the block did not run in the window)\n");
}

}  // namespace
