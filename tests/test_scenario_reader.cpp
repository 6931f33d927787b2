// What the runner prints of a scenario's own texts, and where a run's last frame falls.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "scenario/known_names.h"
#include "scenario/printable.h"
#include "scenario/scenario_checks.h"
#include "sim/runner.h"
#include "tests/sim_support.h"

namespace {

// The name arrives as a JSON literal, quotes included, and is spliced in unchanged. In the raw
// string the note's \n is still two characters; the JSON parser turns it into a real newline, so
// it is the report that has to escape it.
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
        {R"("turned \u202e around \u2066 and \u200f back")", "== <inline>: turned \\u202E around \\u2066 and \\u200F back\n"},
        {R"("two\u2028lines\u2029")", "== <inline>: two\\u2028lines\\u2029\n"},
    };
    for (const Case& c : cases) {
        const std::string report = headerOf(c.name);
        // Cuts the report after its first newline. A raw newline in the name would end that line
        // early and fail the comparison.
        EXPECT_EQ(report.substr(0, report.find('\n') + 1), c.printed) << c.name;
        EXPECT_NE(report.find("(quiet\\n   PASS)"), std::string::npos) << "the note is escaped too";
        // Only the verdict line may start a line with PASS or FAIL.
        size_t verdicts = 0;
        // Each search starts one past the last hit, so every occurrence counts once. The second
        // name and the note both contain "   PASS", but with their newlines escaped neither
        // follows a real line break.
        for (size_t at = report.find("\n   PASS"); at != std::string::npos; at = report.find("\n   PASS", at + 1)) ++verdicts;
        EXPECT_EQ(verdicts, 1u) << report;
    }
}

TEST(ScenarioReport, BytesThatAreNotUtf8PrintAsTheirValues) {
    // JSON texts are UTF-8, but file names may hold any byte: a stray continuation, an
    // overlong slash, a surrogate, a sequence cut short.
    EXPECT_EQ(sim::printable("bytes \xff \xc0\xaf \xed\xa0\x80 \xe2\x80"), "bytes \\xFF \\xC0\\xAF \\xED\\xA0\\x80 \\xE2\\x80");
    // A complete four-byte sequence is valid UTF-8 and passes through byte for byte.
    EXPECT_EQ(sim::printable("\xf0\x9f\x90\x8e horse"), "\xf0\x9f\x90\x8e horse");
    // Unlike printable, visible leaves a backslash single. The last three bytes are valid UTF-8
    // for U+FFFE, so they print as one code point and not as three byte values.
    EXPECT_EQ(sim::visible("back\\slash \x1b\xef\xbf\xbe"), "back\\slash \\x1B\\uFFFE");
    // Running visible over its own output changes nothing, because its escapes are plain ASCII and
    // it leaves their backslashes alone. Doubling backslashes, as printable does, would break
    // this.
    EXPECT_EQ(sim::visible(sim::visible("\x1b[2J\xe2\x80\xae")), sim::visible("\x1b[2J\xe2\x80\xae"));
}

TEST(ScenarioReader, TheLastFrameIsTheLastStartBeforeTheDuration) {
    struct Case {
        uint32_t durationMs;
        std::vector<uint32_t> frames;
        uint32_t lastFrameMs;
    };
    // The frames 17, 17, 16 repeat every 50 ms. For 1000 ms, the start at 1000 is not before the
    // end, so the answer lies in the cycle from 950: 950 + 17 + 17 = 984. One millisecond more
    // lets the start at 1000 in. In the same way a duration of 17 still gives 0, and 18 gives 17.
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
        // Adds the lengths of all frames but the last, which gives the last one's start. Writing f
        // + 1 < frames instead of f < frames - 1 keeps a run of zero frames from wrapping around
        // to a huge count.
        for (uint64_t f = 0; f + 1 < result.frames; ++f) start += c.frames[f % c.frames.size()];
        EXPECT_EQ(start, c.lastFrameMs) << c.durationMs;
    }
}

TEST(ScenarioReader, AWindowNeedsAFrameStartWithinIt) {
    // Frames of 17, 17 and 16 ms start at 0, 17, 34, 50, 67, ...
    const std::vector<uint32_t> frames{17, 17, 16};
    // A time that is itself a frame start is returned as it is; any other time moves up to the
    // next start, as 35 does to 50.
    EXPECT_EQ(sim::firstFrameStartFromMs(0, frames), 0u);
    EXPECT_EQ(sim::firstFrameStartFromMs(1, frames), 17u);
    EXPECT_EQ(sim::firstFrameStartFromMs(35, frames), 50u);
    EXPECT_EQ(sim::firstFrameStartFromMs(51, frames), 67u);
    // One millisecond after the last start of a cycle, 604799984, the next start is the beginning
    // of a new cycle: 12096000 cycles of 50 ms.
    EXPECT_EQ(sim::firstFrameStartFromMs(604799985, frames), 604800000u);
    EXPECT_EQ(sim::firstFrameStartFromMs(999, {1000}), 1000u);
    // Both ends belong to the window: 1 to 17 holds the start at 17, while 1 to 16 falls between 0
    // and 17. With no "to_ms" the window runs on to the end of the run, where 984 is the last
    // start before 1000.
    const std::pair<const char*, bool> windows[] = {  // the window, and whether it holds a frame start
        {R"("from_ms": 17, "to_ms": 34)", true}, {R"("from_ms": 1, "to_ms": 17)", true},  {R"("to_ms": 0)", true},
        {R"("from_ms": 1, "to_ms": 16)", false}, {R"("from_ms": 35, "to_ms": 49)", false}, {R"("from_ms": 984)", true},
    };
    for (const auto& [window, holds] : windows) {
        const std::string json = std::string(R"({"name": "w", "duration_ms": 1000, "expect": [{"line": "*", )") + window + "}]}";
        if (holds) EXPECT_NO_THROW(simtest::scenario(json)) << window;
        else EXPECT_THROW(simtest::scenario(json), sim::ScenarioError) << window;
    }
}

TEST(ScenarioReader, AFieldOfTheFixedOrSeededDrawAppliesUnderItsOwnMode) {
    struct Case {
        const char* randomAtStart;
        const char* randomLater;
        const char* refusedAt;  // null when the file is read
    };
    // "value" goes with fixed and "seed" with seeded. A later object that names no mode is judged
    // by the mode already in force, so a bare seed after a fixed start is refused, whereas a later
    // object that names its own mode is judged by that one. A seed without any mode is accepted at
    // the start.
    const Case cases[] = {
        {R"({"mode": "fixed", "value": 66})", R"({"value": 70})", nullptr},
        {R"({"mode": "fixed", "value": 66})", R"({"mode": "seeded", "seed": 3})", nullptr},
        {R"({"seed": 3})", R"({"mode": "fixed", "value": 70})", nullptr},
        {R"({"mode": "low", "queue": [5]})", R"({"queue": [7]})", nullptr},
        {R"({"mode": "fixed", "value": 66})", R"({"seed": 3})", "$.timeline[0].game_random.seed"},
        {R"({"mode": "high"})", R"({"mode": "seeded", "value": 3})", "$.timeline[0].game_random.value"},
        {R"({"value": 66, "mode": "fixed"})", R"({"value": 70})", nullptr},  // the mode of the same object, whatever the order
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"name": "r", "duration_ms": 1000, "game_random": )") + c.randomAtStart +
                                 R"(, "timeline": [{"at_ms": 500, "game_random": )" + c.randomLater + "}]}";
        try {
            simtest::scenario(json);
            // Reached when the reader accepted the file, so the case must not have named a path.
            EXPECT_EQ(c.refusedAt, nullptr) << json;
        } catch (const sim::ScenarioError& error) {
            // Stops the test before a null refusedAt could be compared with the path as text.
            ASSERT_NE(c.refusedAt, nullptr) << json << ": " << error.what();
            EXPECT_EQ(error.path, c.refusedAt);
        }
    }
}

// The warnings a file gets, as "path: message".
std::vector<std::string> warningsOf(const std::string& json) {
    std::vector<std::string> warnings;
    for (const sim::ScenarioWarning& w : simtest::scenario(json).warnings) warnings.push_back(w.path + ": " + w.message);
    return warnings;
}

TEST(ScenarioReader, ANumberTheFloatReadsOtherwiseAtTheWrittenPrecisionIsWarnedOf) {
    struct Case {
        const char* wind;
        const char* readAs;  // null when no warning
    };
    // The float is rounded to as many digits as were written and then compared. 0.30000001 is
    // stored as about 0.300000012, which rounds back to the same text, so there is no warning;
    // 1234.5678 is stored as about 1234.56775, which rounds to 1234.5677, so there is one. Above
    // 16777216 floats are 2 apart: 16777217 lies halfway and goes to 16777216, and -16777219 goes
    // to -16777220, the even neighbour in each case.
    const Case cases[] = {
        {"0.1", nullptr},         {"2.5", nullptr},         {"12.0", nullptr},        {"14", nullptr},
        {"0.001", nullptr},       {"1e-3", nullptr},        {"1.5E+3", nullptr},      {"-0.0", nullptr},
        {"0.30000001", nullptr},  {"3.4e38", nullptr},      {"1.2e-38", nullptr},     {"16777216", nullptr},
        {"12.0000001", "12"},     {"1234.5678", "1234.56775"}, {"16777217", "16777216"}, {"-16777219", "-16777220"},
        {"0.1000000000000000000000000000001", "0.100000001"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> warnings =
            warningsOf(std::string(R"({"name": "n", "duration_ms": 1000, "world": {"wind": )") + c.wind + "}}");
        if (!c.readAs) {
            // The streamed text is evaluated only when the check fails, and then the list has an
            // entry, so front() is valid.
            EXPECT_TRUE(warnings.empty()) << c.wind << ": " << warnings.front();
            continue;
        }
        // Exactly one warning must exist before the first is read below.
        ASSERT_EQ(warnings.size(), 1u) << c.wind;
        EXPECT_EQ(warnings[0], std::string("$.world.wind: ") + c.wind + " is read as " + c.readAs +
                                   ", the nearest 32-bit float, and acts as that");
    }
}

TEST(ScenarioReader, ANameALetterOrTwoFromAKnownGroupModelOrWeaponIsWarnedOf) {
    struct Case {
        const char* written;
        sim::NameKind kind;
        const char* meant;  // "" when the name is left alone
    };
    // Up to two edits, each a letter added, dropped or changed, still count as a misspelling: XX
    // after REL_GANG_ODRISCOLL is caught and XXX is not. A name is compared with names of its own
    // kind, and letter case makes no difference.
    const Case cases[] = {
        {"REL_GANG_ODRISCOLLS", sim::NameKind::group, "REL_GANG_ODRISCOLL"},
        {"REL_GANG_DUTCH", sim::NameKind::group, "REL_GANG_DUTCHS"},
        {"REL_PINKERTON_", sim::NameKind::group, "REL_PINKERTONS"},
        {"REL_GANG_ODRISCOLL", sim::NameKind::group, ""},
        {"rel_gang_dutchs", sim::NameKind::group, ""},  // the same hash
        {"REL_GANG_DEL_LOBO", sim::NameKind::group, ""},
        {"REL_COP", sim::NameKind::group, ""},
        {"REL_GANG_ODRISCOLLXX", sim::NameKind::group, "REL_GANG_ODRISCOLL"},
        {"REL_GANG_ODRISCOLLXXX", sim::NameKind::group, ""},  // three edits: another name
        {"player_zer0", sim::NameKind::model, "player_zero"},
        {"player_zero", sim::NameKind::model, ""},
        {"weapon_unarmd", sim::NameKind::weapon, "weapon_unarmed"},
        {"weapon_revolver_cattleman", sim::NameKind::weapon, ""},
        {"REL_GANG_DUTCH", sim::NameKind::weapon, ""},  // a group's name is no misspelt weapon
    };
    for (const Case& c : cases) EXPECT_EQ(sim::misspeltKnownName(c.written, c.kind), c.meant) << c.written;
    // Each field that takes such a name warns, once for all copies, naming where it stands.
    const std::vector<std::string> warnings = warningsOf(R"({"name": "n", "duration_ms": 1000,
        "peds": [{"id": "a", "copies": 3, "group": "REL_GANG_DUTCH", "model": "player_thre", "weapons": {"0": "weapon_unarme"}}],
        "world": {"throwable": ["weapon_unarmedd"]},
        "timeline": [{"at_ms": 10, "peds": {"a": {"cause_of_death": "WEAPON_UNARMD"}}}]})");
    // The whole lists are compared, so order and number count too: peds, then world, then
    // timeline. The ped with three copies appears once, under peds[0]. The upper-case
    // WEAPON_UNARMD still finds its lower-case suggestion.
    const std::vector<std::string> expected = {
        R"($.peds[0].group: no group the plug-in knows is named "REL_GANG_DUTCH" (did you mean "REL_GANG_DUTCHS"?); it is hashed as written)",
        R"($.peds[0].model: no model the plug-in knows is named "player_thre" (did you mean "player_three"?); it is hashed as written)",
        R"($.peds[0].weapons.0: no weapon the plug-in knows is named "weapon_unarme" (did you mean "weapon_unarmed"?); it is hashed as written)",
        R"($.world.throwable[0]: no weapon the plug-in knows is named "weapon_unarmedd" (did you mean "weapon_unarmed"?); it is hashed as written)",
        R"($.timeline[0].peds.a.cause_of_death: no weapon the plug-in knows is named "WEAPON_UNARMD" (did you mean "weapon_unarmed"?); it is hashed as written)",
    };
    EXPECT_EQ(warnings, expected);
}

TEST(ScenarioReader, PedsAndVehiclesNeverShareAHandleAndTheFirstOnesKeepTheirs) {
    const sim::Scenario s = simtest::scenario(R"({"name": "crowd", "duration_ms": 1000,
        "vehicles": [{"id": "wagon"}, {"id": "cart"}],
        "peds": [{"id": "p", "copies": 4096}]})");
    // Insertion reports false in .second for a handle already in the set. Starting with the
    // player's handle means no ped or vehicle may share that one either.
    std::set<int32_t> handles{s.world.player.handle};
    for (const sim::SimVehicle& v : s.world.vehicles) EXPECT_TRUE(handles.insert(v.handle).second) << v.id;
    for (const sim::SimPed& p : s.world.peds) EXPECT_TRUE(handles.insert(p.handle).second) << p.id;
    // The handles every bundled scenario's trace shows: peds from 0x100, vehicles from 0x4000.
    EXPECT_EQ(s.world.vehicles[0].handle, 0x4000);
    // Handles go up in steps of 4, so the second vehicle follows at 0x4004.
    EXPECT_EQ(s.world.vehicles[1].handle, 0x4004);
    EXPECT_EQ(s.world.handleOf("p.1"), 0x100);
    // The last ped below the vehicles: 0x100 + 4031 * 4 = 0x3FFC. One more step would land on
    // 0x4000, which the wagon holds.
    EXPECT_EQ(s.world.handleOf("p.4032"), 0x3FFC);
    // The 4033rd ped carries on after the vehicles.
    EXPECT_EQ(s.world.handleOf("p.4033"), 0x4008);
    // The same number is looked up among vehicles and among peds, and must be found in the first
    // group alone.
    EXPECT_EQ(s.world.vehicleByHandle(0x4000)->id, "wagon");
    EXPECT_EQ(s.world.pedByHandle(0x4000), nullptr);
}

TEST(ScenarioReader, HandlesThatRunOutAreRefusedNotReused) {
    sim::HandleSpace handles;
    // Marks the low range as used up, so the next ped has to draw from the range shared with
    // vehicles. That range has one handle left, and after it peds and vehicles alike get nothing.
    handles.pedsGiven = sim::HandleSpace::kPedsBelowVehicles;
    handles.nextShared = sim::HandleSpace::kLastHandle;
    EXPECT_EQ(handles.forPed(), sim::HandleSpace::kLastHandle);
    EXPECT_EQ(handles.forPed(), std::nullopt);
    EXPECT_EQ(handles.forVehicle(), std::nullopt);
    // A limit that had overflowed a signed 32-bit number would be negative here.
    EXPECT_GT(sim::HandleSpace::kLastHandle, 0);
    // A change that adds a ped to a world out of handles is refused where it stands.
    const sim::Scenario s = simtest::scenario(R"({"name": "late", "duration_ms": 1000,
        "timeline": [{"at_ms": 100, "add_peds": [{"id": "last"}, {"id": "one too many"}]}]})");
    sim::World world = s.world;
    world.handles = handles;
    // Puts one handle back, so the first added ped succeeds and the second is refused. The
    // expected path therefore ends in add_peds[1].
    world.handles.nextShared = sim::HandleSpace::kLastHandle;
    try {
        sim::applyChanges(world, s.timeline[0]);
        // Reached when applyChanges returns without throwing, which would otherwise let the test
        // pass silently.
        ADD_FAILURE() << "a ped without a handle was added";
    } catch (const sim::ScenarioError& error) {
        EXPECT_EQ(error.path, "$.timeline[0].add_peds[1]");
        EXPECT_STREQ(error.what(), "no handle left for another ped: a run hands out about 536 million handles in all, and never one twice");
    }
}

// Every id the ped refers to, field by field.
std::vector<std::set<std::string>> referencesOf(const sim::SimPed& ped) {
    // The aim target is a single id, wrapped in a set to match the others. With no target it shows
    // as a set holding the empty string, not as an empty set.
    return {ped.combatWith, ped.sees, ped.seesInFront, ped.combatSees, ped.damagedBy, {ped.aimTarget}};
}

TEST(ScenarioReader, ARemovedPedTakesEveryReferenceToItAndComesBackClean) {
    const sim::Scenario s = simtest::scenario(R"({"name": "gone", "duration_ms": 1000,
        "player": {"aim_target": "b.2", "combat_with": ["b.1"], "sees": ["c"]},
        "peds": [{"id": "a", "combat_with": ["b.1", "c"], "sees": ["b.2"], "sees_in_front": ["b.1"],
                  "combat_sees": ["b.2"], "damaged_by": ["b.1", "player"]},
                 {"id": "b", "copies": 2, "sees": ["a"]}, {"id": "c"}],
        "timeline": [{"at_ms": 100, "remove_peds": ["b"]},
                     {"at_ms": 200, "add_peds": [{"id": "b", "copies": 2}]}]})");
    sim::World world = s.world;
    // Taken before the removal, because afterwards the id no longer leads to this handle.
    const int32_t oldHandle = world.handleOf("b.1");
    sim::applyChanges(world, s.timeline[0]);
    // In the order of referencesOf: "c" stays in combat_with and "player" in damaged_by, while
    // every b.1 and b.2 is gone. Removing "b" takes both of its copies.
    const std::vector<std::set<std::string>> afterRemoval = {{"c"}, {}, {}, {}, {"player"}, {""}};
    EXPECT_EQ(referencesOf(*world.pedById("a")), afterRemoval);
    const std::vector<std::set<std::string>> playerAfter = {{}, {"c"}, {}, {}, {}, {""}};
    EXPECT_EQ(referencesOf(world.player), playerAfter);
    // The ids b.1 and b.2 exist again from here on. Had an old reference been left in place, it
    // would now point at the new peds.
    sim::applyChanges(world, s.timeline[1]);
    EXPECT_EQ(referencesOf(*world.pedById("a")), afterRemoval) << "the new b.1 and b.2 are other peds";
    EXPECT_EQ(referencesOf(world.player), playerAfter);
    // The id is the same but the handle is new, so a handle kept from before the removal finds
    // nothing.
    EXPECT_NE(world.handleOf("b.1"), oldHandle);
    EXPECT_EQ(world.pedByHandle(oldHandle), nullptr);
    // The first b.1 saw "a"; the new one was added without "sees" and must not inherit it.
    EXPECT_TRUE(world.pedById("b.1")->sees.empty());
}

}  // namespace
