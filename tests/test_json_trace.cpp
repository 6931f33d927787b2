// The JSON Lines trace: one record per call the stand-in answered and per speech request,
// written by the run's own process, windowed by game time, pointers named, never addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/json_trace.h"
#include "sim/runner.h"
#include "emulator/line_catalogue.h"
#include "emulator/natives.h"
#include "host/scripthook.h"
#include "tests/sim_support.h"

namespace {

using nlohmann::json;

// A fight with a weapon, an aim target, a fallen shooter's last impact (read into a buffer on
// the plug-in's stack) and lines said.
const char* const kFight = R"({"name": "t", "duration_ms": 12000, "game_random": {"mode": "fixed", "value": 50},
    "player": {"weapons": {"0": "weapon_revolver_cattleman"}, "in_combat": true, "in_cover": true, "aim_target": "foe"},
    "peds": [{"id": "foe", "pos": [20, 0, 0], "combat_with": ["player"], "shooting": true},
             {"id": "other", "pos": [25, 0, 0], "combat_with": ["player"], "shooting": true},
             {"id": "rifleman", "dead": true, "pos": [30, 0, 0], "combat_with": ["player"], "impact": [0, 1, 0]}]})";

// The two vectors run in parallel: records[i] is lines[i] parsed. The window test depends on that
// to pick raw lines by their parsed time.
struct Traced {
    sim::RunResult result;
    std::vector<std::string> lines;
    std::vector<json> records;  // the lines, parsed
};

// Runs the scenario with its trace going to a temporary file and reads the file back. The default
// window is meant for the whole run. A line that is not valid JSON makes the parse throw and fails
// the calling test.
Traced traced(const std::string& scenarioJson, sim::TraceWindow window = {}) {
    std::FILE* file = std::tmpfile();
    sim::WatchOptions watch;
    watch.traceFile = file;
    watch.traceWindow = window;
    Traced out;
    sim::LinuxPlatform platform;
    out.result = sim::runWatched(platform, simtest::scenario(scenarioJson), watch);
    // Going from writing to reading on the same stream needs a reposition in between, which also
    // brings the reader to the first record.
    std::rewind(file);
    std::string line;
    // Held as an int so that the end of the file stays distinct from a byte of 0xFF. Reading by
    // character puts no limit on the length of a record.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        out.lines.push_back(line);
        out.records.push_back(json::parse(line));
        line.clear();
    }
    // Each record is stored when its newline is met, so text left over here means the last one was
    // cut short.
    EXPECT_TRUE(line.empty()) << "the trace ends in an unfinished record: " << line;
    std::fclose(file);
    return out;
}

// One traced run of the fight, shared by the tests that only read it.
const Traced& fightTrace() {
    // Built on first use and then shared, so the run happens once however many tests read it. They
    // get it const and must not depend on running in any order.
    static const Traced trace = traced(kFight);
    return trace;
}

size_t countKind(const std::vector<json>& records, const std::string& kind) {
    size_t n = 0;
    for (const json& record : records) n += record.at("kind") == kind ? 1 : 0;
    return n;
}

TEST(JsonTrace, HoldsOneRecordPerAnsweredCallAndPerSpeechRequest) {
    const Traced& t = fightTrace();
    ASSERT_TRUE(t.result.error.empty()) << t.result.error;
    // A floor that keeps the comparisons below from passing on a run that hardly called anything.
    ASSERT_GT(t.result.nativeCalls, 1000u);
    ASSERT_FALSE(t.result.speech.empty());
    EXPECT_EQ(countKind(t.records, "call"), t.result.nativeCalls);
    std::vector<std::string> said;
    for (const json& record : t.records) {
        if (record["kind"] == "speech") said.push_back(record["line"]);
    }
    // Checked before the loop, which indexes both lists with the same i. The lines must agree in
    // order as well as in number.
    ASSERT_EQ(said.size(), t.result.speech.size());
    for (size_t i = 0; i < said.size(); ++i) EXPECT_EQ(said[i], t.result.speech[i].line);
}

TEST(JsonTrace, RecordsCarryTheTimesTheNativeAndTypedArguments) {
    const Traced& t = fightTrace();
    bool sawDistance = false;
    for (const json& record : t.records) {
        if (record["kind"] != "call") continue;
        for (const char* field : {"frame", "tick", "at_ms", "game_timer", "tick_count", "hash", "native", "args"}) {
            // An assert, because looking up a missing key in a const json object with brackets is
            // undefined; the test has to stop before the reads below.
            ASSERT_TRUE(record.contains(field)) << field << " missing in " << record;
        }
        // The hash is written as hexadecimal text, and base 16 accepts its 0x prefix.
        const sim::NativeDef* def = sim::findNative(std::stoull(record["hash"].get<std::string>(), nullptr, 16));
        ASSERT_NE(def, nullptr) << record;
        const GameFunction& function = def->function();
        EXPECT_EQ(record["native"], function.name);
        EXPECT_EQ(record["args"].size(), static_cast<size_t>(function.paramCount));
        // A result is present exactly when the native returns something: one on a void native is
        // as wrong as none on the others.
        EXPECT_EQ(record.contains("result"), std::string(function.returns) != "void") << record;
        // The player at the origin, the foe 20 m away: floats as numbers, the BOOL as its value.
        if (record["native"] == "GET_DISTANCE_BETWEEN_COORDS" && record["args"] == json::parse("[0, 0, 0, 20, 0, 0, 1]")) {
            EXPECT_EQ(record["result"], 20) << record;
            sawDistance = true;
        }
    }
    // Without this the test would also pass if no distance call ever matched the arguments above.
    EXPECT_TRUE(sawDistance);
}

// Every pointer is named by what it points at: the same in every run, whatever the addresses.
TEST(JsonTrace, PointersAreNamedNeverPrintedAsAddresses) {
    const Traced& t = fightTrace();
    std::set<std::string> places;
    for (const json& record : t.records) {
        if (record["kind"] != "call") continue;
        const sim::NativeDef* def = sim::findNative(std::stoull(record["hash"].get<std::string>(), nullptr, 16));
        const std::string params = def->function().params;
        // Only natives with a pointer among their parameters matter here. Other object arguments,
        // such as a ped with its id, are no places.
        if (params.find('*') == std::string::npos) continue;
        for (const json& arg : record["args"]) {
            // A pointer the game writes through is named by its target under "to"; a text argument
            // shows its content under "text".
            if (arg.is_object() && arg.contains("to")) places.insert(arg["to"]);
            if (arg.is_object() && arg.contains("text")) places.insert("text " + arg["text"].get<std::string>());
        }
    }
    const std::set<std::string> expected = {"aimTarget",      "speechRequest",  "stack",          "text utopia1",
                                            "weaponSlots[0]", "weaponSlots[1]", "weaponSlots[2]", "weaponSlots[3]",
                                            "weaponSlots[4]", "weaponSlots[5]", "weaponSlots[6]", "weaponSlots[7]",
                                            "weaponSlots[8]", "weaponSlots[9]", "weaponSlots[10]"};
    // Checked both ways: every expected place must turn up, and a place outside the list is
    // accepted only if it is a text.
    for (const std::string& place : expected) EXPECT_TRUE(places.count(place)) << place << " never seen";
    for (const std::string& place : places) {
        EXPECT_TRUE(expected.count(place) || place.rfind("text ", 0) == 0) << "unexpected place " << place;
    }
}

TEST(JsonTrace, OutPointersShowWhatTheGameWrote) {
    const Traced& t = fightTrace();
    bool sawWeapon = false;
    bool sawImpact = false;
    for (const json& record : t.records) {
        if (record["kind"] != "call") continue;
        // The second argument is the out pointer. Its "after" holds what the call left there, here
        // the hash of the weapon the scenario puts in slot 0.
        if (record["native"] == "GET_CURRENT_PED_WEAPON" && record["args"][1]["to"] == "weaponSlots[0]") {
            EXPECT_EQ(record["args"][1]["after"], json::parse(R"({"hash": "0x169F59F7", "name": "weapon_revolver_cattleman"})"));
            sawWeapon = true;
        }
        // Only an answer of 1 says an impact was found, so only then is the buffer expected to
        // hold the fallen rifleman's 0, 1, 0.
        if (record["native"] == "GET_PED_LAST_WEAPON_IMPACT_COORD" && record["result"] == 1) {
            EXPECT_EQ(record["args"][1]["after"], json::parse("[0, 1, 0]"));
            sawImpact = true;
        }
    }
    EXPECT_TRUE(sawWeapon);
    EXPECT_TRUE(sawImpact);
}

// The first call record of `native`, null when there is none.
const json* firstCall(const std::vector<json>& records, const std::string& native) {
    // The returned pointer points into the caller's vector, so it is good only while those records
    // live and are not moved.
    for (const json& record : records) {
        if (record["kind"] == "call" && record["native"] == native) return &record;
    }
    return nullptr;
}

TEST(JsonTrace, PedsAndVehiclesGoByTheirIdsBesideTheirHandles) {
    const Traced t = traced(R"({"name": "t", "duration_ms": 1000, "vehicles": [{"id": "wagon", "speed": 3.0}],
        "player": {"vehicle": "wagon", "in_combat": true}, "world": {"pressed": {"0": ["INPUT_VEH_DRAFT_ACCELERATE"]}},
        "peds": [{"id": "foe", "pos": [20, 0, 0], "combat_with": ["player"]}]})");
    std::set<std::string> seen;
    for (const json& record : t.records) {
        if (record["kind"] != "call") continue;
        for (const json& value : record["args"]) {
            // Collected as text, which works as an exact comparison because dump writes the keys
            // in sorted order, handle before id.
            if (value.is_object() && value.contains("handle")) seen.insert(value.dump());
        }
        // Handles come back as results as well as going in as arguments, and both must be written
        // the same way.
        if (record.contains("result") && record["result"].is_object()) seen.insert(record["result"].dump());
    }
    const std::set<std::string> expected = {R"({"handle":16,"id":"player"})", R"({"handle":256,"id":"foe"})",
                                            R"({"handle":16384,"id":"wagon"})"};
    EXPECT_EQ(seen, expected);
}

TEST(JsonTrace, HashesGoByTheNamesTheScenarioAndThePluginKnow) {
    const Traced t = traced(R"({"name": "t", "duration_ms": 1000, "player": {"in_combat": true},
        "peds": [{"id": "foe", "group": "REL_GANG_DEL_LOBOS", "pos": [20, 0, 0], "combat_with": ["player"]},
                 {"id": "friend", "group": "REL_GANG_DUTCHS", "pos": [2, 0, 0]},
                 {"id": "stranger", "group": 1234, "pos": [40, 0, 0]}]})");
    std::map<std::string, json> groups;  // by ped id
    for (const json& record : t.records) {
        // Keyed by the id of the ped asked about. A ped that was never asked about reads as null
        // below and fails its comparison.
        if (record["kind"] == "call" && record["native"] == "GET_PED_RELATIONSHIP_GROUP_HASH") groups[record["args"][0]["id"]] = record["result"];
    }
    EXPECT_EQ(groups["foe"], json::parse(R"({"hash": "0xA459C1AB", "name": "REL_GANG_DEL_LOBOS"})")) << "the scenario's own name";
    EXPECT_EQ(groups["friend"], json::parse(R"({"hash": "0x3D714F12", "name": "REL_GANG_DUTCHS"})"));
    // 1234 is 0x4D2, padded to eight digits. With no name to add, the value is a plain string and
    // not an object.
    EXPECT_EQ(groups["stranger"], "0x000004D2") << "a hash no one named stays bare";
    // A control the scenario never names, by the name the plug-in knows; one whose name we
    // do not know, bare.
    std::set<std::string> pressedAsked;
    for (const json& record : t.records) {
        if (record["kind"] == "call" && record["native"] == "IS_CONTROL_PRESSED") pressedAsked.insert(record["args"][1].dump());
    }
    EXPECT_TRUE(pressedAsked.count(R"({"hash":"0xF84FA74F","name":"INPUT_AIM"})")) << *pressedAsked.begin();
    const json* enabled = firstCall(t.records, "IS_CONTROL_ENABLED");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->at("args")[1], "0x8FD015D8");
}

// A wait of the whole run's, one record each, in the block that waited.
TEST(JsonTrace, EveryWaitIsARecordOfItsOwn) {
    const Traced t = traced(R"({"name": "t", "duration_ms": 4000, "player": {"tasks": [445]}, "game_random": {"mode": "high"},
        "peds": [{"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [3, 0, 0]}, {"id": "body", "dead": true, "pos": [0.2, 0, 0]}]})");
    ASSERT_FALSE(t.result.speech.empty()) << "no looting line, so no wait inside the tick";
    uint64_t waits = 0;
    // The host call list folds repeated waits into one entry with a count, while the trace writes
    // each wait out, so the repeats have to be added up.
    for (const sim::HostCall& call : t.result.hostCalls) waits += call.function == "scriptWait" ? call.repeats : 0;
    EXPECT_EQ(countKind(t.records, "wait"), waits);
    std::map<uint64_t, std::set<std::string>> blocksByLength;
    for (const json& record : t.records) {
        if (record["kind"] == "wait") blocksByLength[record["ms"]].insert(record["block"]["name"]);
    }
    // The exact match also rules out waits of any other length, and any other block waiting for
    // these lengths.
    const std::map<uint64_t, std::set<std::string>> expected = {{0, {"end_of_tick"}}, {1000, {"looting"}}};
    EXPECT_EQ(blocksByLength, expected);
}

TEST(JsonTrace, TheLinuxBuildNamesTheBlockOfEveryCall) {
    const Traced& t = fightTrace();
    const json* first = firstCall(t.records, "GET_GAME_TIMER");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->at("block").is_null()) << "the script's start belongs to no block: " << *first;
    size_t speechCalls = 0;
    for (const json& record : t.records) {
        // Compared by address: first points into this same vector, so exactly that one record is
        // excused from naming a block.
        if (&record != first) { ASSERT_TRUE(record["block"].is_object()) << record; }
        // The kind is tested first, so "native" is looked up only on call records.
        if (record["kind"] != "call" || record["native"] != "PLAY_PED_AMBIENT_SPEECH_NATIVE") continue;
        // Pairs the nth speech call with the nth speech event of the run. A call too many makes
        // at() throw, and a call too few is caught by the count after the loop.
        const sim::SpeechEvent& said = t.result.speech.at(speechCalls++);
        EXPECT_EQ(record["block"]["number"], said.block);
        EXPECT_EQ(record["block"]["name"], sim::findCatalogueLine(said.line)->blocks[0]->trigger) << record;
    }
    EXPECT_EQ(speechCalls, t.result.speech.size());
}

TEST(JsonTrace, AWindowKeepsExactlyTheRecordsOfItsGameTime) {
    struct Case {
        uint32_t fromMs;
        uint32_t toMs;
    };
    const Traced& whole = fightTrace();
    // The first window keeps only what happened at time 0. The last has no real upper end, as the
    // run stops at 12000 ms.
    for (const Case& c : {Case{0, 0}, Case{5000, 5100}, Case{9000, 11600}, Case{11950, UINT32_MAX}}) {
        std::vector<std::string> expected;
        for (size_t i = 0; i < whole.records.size(); ++i) {
            const uint64_t at = whole.records[i]["at_ms"];
            // Both ends of the window belong to it.
            if (at >= c.fromMs && at <= c.toMs) expected.push_back(whole.lines[i]);
        }
        // A second run of the same scenario, not a cut of the first: the lines match only because
        // the simulation repeats itself exactly.
        const Traced window = traced(kFight, {c.fromMs, c.toMs});
        // Two empty lists would be equal too, so the window must hold something.
        EXPECT_FALSE(window.lines.empty()) << c.fromMs;
        EXPECT_EQ(window.lines, expected) << "window " << c.fromMs << ".." << c.toMs;
    }
}

TEST(JsonTrace, ANullAnswerIsRecordedAsNull) {
    const Traced t = traced(R"({"name": "t", "duration_ms": 2000,
        "faults": {"null_results": [)" + simtest::quotedHash(hashOf("GET_GAME_TIMER")) + "]}}");
    // A null timer answer is a fault the plug-in has to live through, so the run itself must end
    // without an error.
    ASSERT_TRUE(t.result.error.empty()) << t.result.error;
    size_t timerCalls = 0;
    for (const json& record : t.records) {
        if (record["kind"] != "call" || record["native"] != "GET_GAME_TIMER") continue;
        ++timerCalls;
        EXPECT_TRUE(record["result"].is_null()) << record;
    }
    EXPECT_GT(timerCalls, 0u);
}

// A call the stand-in refuses inside its handler fails the run; its record is written once.
TEST(JsonTrace, TheCallThatFailsARunIsRecordedOnce) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000})");
    std::FILE* file = std::tmpfile();
    {
        // The trace lives in a block of its own so that it is gone before the file is read back.
        sim::JsonTrace trace(file, {}, {});
        direct.host.addObserver(&trace);
        nativeInit(hashOf("GET_HASH_KEY"));  // of a null text
        // The single argument is a null pointer where a text is wanted. The count is right, so the
        // refusal comes from the handler itself.
        nativePush64(0);
        nativeCall();
        // The host must let go of the observer before the trace is destroyed at the end of the
        // block.
        direct.host.removeObserver(&trace);
    }
    EXPECT_NE(direct.host.error(), "");
    // A refused call counts as a call too, in step with its one record.
    EXPECT_EQ(direct.host.nativeCallCount(), 1u);
    std::rewind(file);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    const json record = json::parse(line);
    EXPECT_EQ(record["native"], "GET_HASH_KEY");
    EXPECT_EQ(record["args"], json::parse("[null]"));
    // A null from this second read means the end of the file, so there is exactly one record.
    EXPECT_EQ(std::fgets(line, sizeof line, file), nullptr) << "a second record: " << line;
    std::fclose(file);
}

TEST(JsonTrace, EveryNativesParameterListMatchesItsCount) {
    for (const sim::NativeDef& def : sim::allNatives()) {
        const GameFunction& function = def.function();
        const std::string params = function.params;
        // Parameters are counted by their commas: two commas mean three parameters, and an empty
        // text means none. A comma inside a single parameter would throw the count off.
        const int listed = params.empty() ? 0 : 1 + static_cast<int>(std::count(params.begin(), params.end(), ','));
        EXPECT_EQ(listed, function.paramCount) << function.name;
        // The return type must be filled in, because comparing it with "void" is how a result is
        // expected or not.
        EXPECT_NE(std::string(function.returns), "") << function.name;
    }
}

TEST(JsonTrace, AnyFileNameOrScenarioNameMakesValidJson) {
    sim::Scenario scenario = simtest::scenario(R"({"name": "turned \u202e around\u2028\u0085", "duration_ms": 10})");
    // Given as raw bytes: an escape control, U+202E in UTF-8, then FF and C0 AF, which are not
    // valid UTF-8, and last a quote and a backslash.
    scenario.file = "q\x1b[2J\xe2\x80\xae\xff\xc0\xaf\"\\.json";
    std::FILE* file = std::tmpfile();
    sim::writeTraceRunStart(file, scenario);
    std::rewind(file);
    std::string record;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) record += static_cast<char>(c);
    std::fclose(file);
    // Controls and reordering marks as \u escapes, which read back as themselves; bytes that
    // are not UTF-8, which JSON cannot hold, as the text \xFF.
    EXPECT_EQ(record, R"({"kind":"run","file":"q\u001B[2J\u202E\\xFF\\xC0\\xAF\"\\.json","name":"turned \u202E around\u2028\u0085","duration_ms":10})"
                      "\n");
    const json parsed = json::parse(record);  // refuses text that is not UTF-8
    // In this ordinary literal the compiler turns the escapes into characters, so the comparison
    // is with the real name and not its escaped spelling.
    EXPECT_EQ(parsed.at("name"), "turned \u202e around\u2028\u0085");
}

}  // namespace
