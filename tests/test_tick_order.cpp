// The tick's blocks run in their fixed order: each block's first question to the game
// comes after the one of the block before it, and every two neighbours show their order in
// what the player hears where they can, otherwise in the order the game is asked.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim_support.h"

namespace {

using Args = std::vector<uint64_t>;

// Describes one question to the game by the native's hash and a test on its arguments. Both tests
// here look for such a question in a single tick of the trace and compare its position with that
// of the marker before it.
struct Marker {
    const char* block;
    uint64_t hash;
    // The predicates index their arguments without checking how many there are. That works because
    // the searches compare the hash first, so a predicate only ever sees calls of its own native.
    std::function<bool(const Args&)> matches;
    // Starts the search just behind the previous marker's call instead of at the start of the
    // trace. Only the pair-by-pair test reads it.
    bool afterPrevious = false;
};

// For natives whose first call in the tick under test already identifies the block, whatever the
// arguments.
bool any(const Args&) { return true; }

// Takes one recorded run and requires the first matching question of each listed block to come
// later in the trace than that of the block listed before it. Blocks without a marker here are
// placed by the pair-by-pair test further down.
TEST(TickOrder, BlocksAskTheGameInTheirFixedOrder) {
    const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": 100,
        "player": {"weapons": {"0": "weapon_revolver_cattleman"}},
        "peds": [{"id": "townsman", "pos": [5, 0, 0]}]})", true);
    ASSERT_TRUE(result.error.empty()) << result.error;
    // Several blocks ask the same native, so the arguments must tell them apart. Three markers
    // share IS_CONTROL_PRESSED and differ in the control, and the shelf and looting markers share
    // GET_IS_TASK_ACTIVE and differ in the task number, 631 or 445. The list must stay in block
    // order, because each entry is compared with the one above it.
    const std::vector<Marker> markers = {
        {"1 snapshot", hashOf("GET_CURRENT_PED_WEAPON"), any},
        {"2 census", hashOf("GET_PED_RELATIONSHIP_GROUP_HASH"), any},
        {"3 blizzard spur", hashOf("IS_CONTROL_PRESSED"), [](const Args& a) { return a[0] == 2 && a[1] == 0x5AA007D7; }},
        {"10 psyching in cover", hashOf("IS_CONTROL_PRESSED"), [](const Args& a) { return a[0] == 0 && a[1] == 0xF84FA74F; }},
        {"13 clothing", hashOf("IS_CONTROL_ENABLED"), any},
        {"14 shelf", hashOf("GET_IS_TASK_ACTIVE"), [](const Args& a) { return a[1] == 631; }},
        {"15 looting", hashOf("GET_IS_TASK_ACTIVE"), [](const Args& a) { return a[1] == 445; }},
        {"17 wagon spur", hashOf("IS_CONTROL_PRESSED"), [](const Args& a) { return a[1] == 0xE99D2B05; }},
        {"18 missed shot", hashOf("_IS_WEAPON_THROWABLE"), any},
        {"19 fight tracker", hashOf("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT"), any},
    };
    // All the markers are looked up in this one tick. Without that limit a question could be
    // matched in an earlier tick, and its position would say nothing about the order within a
    // tick.
    const uint64_t tickUnderTest = 2;
    // Zero serves as the start of the trace. The first marker passes because the calls of the tick
    // before already occupy the lower positions.
    size_t previous = 0;
    const char* previousBlock = "start of the tick";
    for (const Marker& marker : markers) {
        // SIZE_MAX means not found. It has to be ruled out before the order is compared, since as
        // the largest possible position it would pass the check for coming later.
        size_t position = SIZE_MAX;
        for (size_t i = 0; i < result.trace.size(); ++i) {
            const sim::NativeCallRecord& call = result.trace[i];
            if (call.tick == tickUnderTest && call.hash == marker.hash && marker.matches(call.args)) {
                position = i;
                // Stops at the first match, because a block may repeat its question later in the
                // tick and only its first one shows where it starts.
                break;
            }
        }
        ASSERT_NE(position, SIZE_MAX) << "block " << marker.block << " asked nothing in tick " << tickUnderTest;
        EXPECT_GT(position, previous) << "block " << marker.block << " ran before " << previousBlock;
        previous = position;
        previousBlock = marker.block;
    }
}

// --- Every block's place, pair by pair of neighbours.

struct Heard {
    // Compared exactly with the event's offsetMs, so a line that comes one frame early or late
    // fails the case.
    uint32_t atMs;  // game time since the start
    const char* line;
};

// One pair of neighbours, or a short run of them, with the world that brings out their order. An
// empty `asked` selects the check by ear against `heard`; otherwise only the trace is checked and
// `heard` is ignored. An empty `heard` with an empty `asked` would therefore demand a silent run.
struct OrderCase {
    // Names the blocks in the order they must run. It opens each failure message, so it should be
    // enough to find the case.
    const char* neighbours;
    // Says why this world reveals the order. It is printed on failure and never evaluated.
    const char* shows;
    std::string world;
    // Where the two can speak in one tick, or the first leaves state the second reads: every
    // line of the run, in order.
    std::vector<Heard> heard;
    // Otherwise: in tick `tick`, these questions in this order, each where it is first asked in
    // that tick; each is one that, in that tick, only its block asks, or (`afterPrevious`) the
    // first of its kind after the question before.
    uint64_t tick = 0;
    // Listed in the order the questions must appear. At least two are needed to show an order,
    // since the first is only checked for being there.
    std::vector<Marker> asked;
    // A marker the tick asked before: with the frame cache its answer is kept and the game
    // never hears it again, so the order shows only in the build without the cache.
    bool repeatsAQuestion = false;
};

// Hashes of the natives that the markers below search for. Some are shared by several blocks, and
// those markers also need a test on the arguments.
constexpr uint64_t kInCombat = hashOf("IS_PED_IN_COMBAT"), kControlPressed = hashOf("IS_CONTROL_PRESSED"),
                   kCauseOfDeath = hashOf("GET_PED_CAUSE_OF_DEATH"), kGameRandom = hashOf("GET_RANDOM_INT_IN_RANGE"),
                   kBulletInArea = hashOf("IS_BULLET_IN_AREA"), kAmbientSpeech = hashOf("IS_AMBIENT_SPEECH_PLAYING"),
                   kClearSightInFront = hashOf("HAS_ENTITY_CLEAR_LOS_TO_ENTITY_IN_FRONT"), kTaskActive = hashOf("GET_IS_TASK_ACTIVE"),
                   kLastImpact = hashOf("GET_PED_LAST_WEAPON_IMPACT_COORD");
// The values of the control argument by which the spur and aim questions are told from other
// IS_CONTROL_PRESSED calls.
constexpr uint64_t kHorseSprint = 0x5AA007D7, kAim = 0xF84FA74F;

// The trace holds every argument as a 64-bit integer, so a float has to be compared by its bit
// pattern. 1.5f becomes 0x3FC00000 with the upper half zero, whereas a plain conversion to an
// integer would give 1.
uint64_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The second argument 0 asks about combat with anyone. Leaving out the player's own handle keeps
// the same question about the player from being taken for the census.
const Marker kCensusCombatQuery{"census: is this ped in combat with anyone", kInCombat,
                                [](const Args& a) { return a[0] != sim::kPlayerHandle && a[1] == 0; }};
// The pad number is part of the test, so a question about the same control on another pad does not
// count.
const Marker kBlizzardSpurControl{"blizzard spur: the spur control on pad 2", kControlPressed,
                                  [](const Args& a) { return a[0] == 2 && a[1] == kHorseSprint; }};
const Marker kPostFightCauseOfDeath{"post-fight: the body's cause of death", kCauseOfDeath, any};
// The two bounds identify this draw among the other uses of the game's random numbers. If the
// range of the hold is changed, this marker finds nothing and its case fails as not asked.
const Marker kGangHoldBound{"gang engagement: the hold's bound", kGameRandom,
                            [](const Args& a) { return a[0] == 15000 && a[1] == 45000; }};
// The fourth argument is the radius. Comparing bits is exact here because 1.5 has an exact binary
// form, and a bullet query with another radius is passed over.
const Marker kNearMissBullet{"law near miss: a bullet within 1.5 m", kBulletInArea,
                             [](const Args& a) { return a[3] == floatBits(1.5f); }};
// This question about the player is not unique within the tick, so it is searched for only behind
// the near-miss query. Suppose it stood at positions 40 and 130 and the bullet query at 100: a
// search from the start would find 40 and report a wrong order, while this one finds 130.
const Marker kEngageLastGate{"engage-last: its gate's speech query, its only question with several enemies",
                             kAmbientSpeech, [](const Args& a) { return a[0] == sim::kPlayerHandle; }, true};
// Used in two cases: as the later neighbour of the unseen taunt, and as the far limit behind the
// engage-last gate.
const Marker kPsychingAimControl{"psyching in cover: the aim control", kControlPressed,
                                 [](const Args& a) { return a[0] == 0 && a[1] == kAim; }};
// Accepts any arguments, so it holds only for a tick in which no other block asks this native. A
// new use of it elsewhere could shift the position found.
const Marker kUnseenTauntSight{"unseen taunt: whether the player sees the enemy", kClearSightInFront, any};
// Looks only at the task number, as the shelf block asks the same native about a different task.
const Marker kLootingTask{"looting: the looting task", kTaskActive, [](const Args& a) { return a[1] == 445; }};
// The world of its case gives the dead rifleman an impact point, so that there is a last shot to
// ask about.
const Marker kUnseenFireImpact{"unseen fire: where the fallen shooter's last shot landed", kLastImpact, any};

// Builds the list of lines for a failure message, one to a row with its time. A silent run is
// spelled out as "(nothing)", so that it cannot be mistaken for a missing message.
std::string describe(const std::vector<sim::SpeechEvent>& speech) {
    std::ostringstream out;
    for (const sim::SpeechEvent& e : speech) out << "\n  +" << e.offsetMs << " ms " << e.line;
    return speech.empty() ? "\n  (nothing)" : out.str();
}

// Frames of 100 ms throughout, so every time below is a tick's own.
TEST(TickOrder, EveryPairOfNeighbouringBlocksShowsItsOrder) {
    // Shared by the first two cases. In the first, the line is due at 1000 ms because the dwell
    // starts in the very first tick. A census that counted the list of the tick before would start
    // it one 100 ms frame later, and the line would come at 1100.
    const std::string twoFoesInView = R"({"name": "two foes, one in view", "duration_ms": 3000, "frame_ms": [100],
        "speech_ms": 0, "player": {"sees": ["a"]},
        "peds": [{"id": "a", "pos": [10, 0, 0], "combat_with": ["player"]},
                 {"id": "b", "pos": [0, 10, 0], "combat_with": ["player"]}]})";
    // Where two lines share a time, their order in `heard` is the proof, because the speech list
    // is compared entry by entry. In the wagon case the queue 50, 99, 0 adds a second proof: the
    // wagon's pause uses 50 and leaves 99 and 0 for the missed shot, so swapped blocks would draw
    // each other's numbers. Where two lines can never share a tick, the entry gives a tick and
    // questions instead. Times, durations and tick numbers all rest on the 100 ms frames, so
    // changing a frame length means working them out again.
    const OrderCase cases[] = {
        {"snapshot, census",
         "the census counts this tick's list: two foes listed from the start make several enemies in the "
         "first tick, where the psyching dwell starts",
         twoFoesInView,
         {{1000, "player_psyching_in_cover"}}, 0, {}},
        {"census, blizzard spur", "neither speaks for the other nor reads what the other leaves",
         twoFoesInView,
         {}, 0, {kCensusCombatQuery, kBlizzardSpurControl}},
        {"blizzard spur, post-fight",
         "the fight has ended and its last hostile has gone: the spur line and the won-fight line of a body "
         "whose dwell ran long ago come in one tick",
         R"({"name": "blizzard then post-fight", "duration_ms": 20500, "frame_ms": [100], "speech_ms": 0,
          "world": {"wind": 13, "pressed": {"2": ["INPUT_HORSE_SPRINT"]}},
          "player": {"in_combat": true, "on_mount": true, "weapons": {"0": "weapon_revolver_cattleman"}},
          "peds": [{"id": "dog", "human": false, "shooting": true, "pos": [0, 80, 0]},
                   {"id": "body", "dead": true, "group": "REL_GANG_ODRISCOLL", "cause_of_death": "weapon_revolver_cattleman", "pos": [10, 0, 0]},
                   {"id": "wolf", "human": false, "combat_with": ["player"], "pos": [0, 10, 0]}],
          "timeline": [{"at_ms": 12000, "peds": {"wolf": {"pos": [0, 50, 0]}}},
                       {"at_ms": 12500, "peds": {"wolf": {"pos": [0, 10, 0]}}},
                       {"at_ms": 20000, "player": {"in_combat": false}},
                       {"at_ms": 20100, "remove_peds": ["wolf"]}]})",
         {{20100, "spurs_horse_blizzard"}, {20100, "WON_FIGHT_ODRISCOLL_DOM"}}, 0, {}},
        {"post-fight, gang engagement",
         "the won-fight line needs no hostile near and the engagement line one: never in one tick",
         R"({"name": "post-fight then gang", "duration_ms": 12100, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 99},
          "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}, "sees_in_front": ["gunman"]},
          "peds": [{"id": "dutch", "group": "REL_GANG_DUTCHS", "pos": [5, 0, 0]},
                   {"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"], "shooting": true},
                   {"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true},
                   {"id": "body", "dead": true, "group": "REL_GANG_ODRISCOLL", "cause_of_death": "weapon_revolver_cattleman", "pos": [10, 0, 0]}]})",
         {}, 120, {kPostFightCauseOfDeath, kGangHoldBound}},
        {"gang engagement, under fire",
         "the engagement dwell ran out behind a closed gate; the under-fire dwell runs out as the companion "
         "comes back",
         R"({"name": "gang then under fire", "duration_ms": 35000, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 95},
          "player": {"in_combat": true, "ambient_speech": true, "weapons": {"0": "weapon_revolver_cattleman"}, "sees_in_front": ["gunman"]},
          "world": {"bullets": [[0, 20, 0]]},
          "peds": [{"id": "dutch", "group": "REL_GANG_DUTCHS", "pos": [5, 0, 0]},
                   {"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"], "shooting": true},
                   {"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true}],
          "timeline": [{"at_ms": 12000, "player": {"ambient_speech": false}},
                       {"at_ms": 12500, "player": {"ambient_speech": true}, "peds": {"dutch": {"pos": [50, 0, 0]}}},
                       {"at_ms": 34000, "player": {"ambient_speech": false}},
                       {"at_ms": 34800, "peds": {"dutch": {"pos": [5, 0, 0]}}}]})",
         {{34800, "player_combat_engage_gang"}, {34800, "player_under_fire_far"}}, 0, {}},
        {"under fire, law near miss", "one bullet stamps both dwells, which run out in one tick",
         R"({"name": "under fire then near miss", "duration_ms": 35000, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 95},
          "player": {"in_combat": true, "ambient_speech": true, "weapons": {"0": "weapon_revolver_cattleman"}},
          "world": {"bullets": [[1, 0, 0]]},
          "peds": [{"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"], "shooting": true},
                   {"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true}],
          "timeline": [{"at_ms": 34000, "player": {"ambient_speech": false}}]})",
         {{34800, "player_under_fire_near"}, {34800, "law_near_miss_on_player_pos"}}, 0, {}},
        {"law near miss, engage-last",
         "one needs several enemies, the other a lone one: engage-last only asks its gate's question here",
         R"({"name": "near miss then engage-last", "duration_ms": 9400, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 95},
          "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}},
          "world": {"bullets": [[1, 0, 0]]},
          "peds": [{"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"], "shooting": true},
                   {"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true}]})",
         {}, 93, {kNearMissBullet, kEngageLastGate, kPsychingAimControl}, true},
        {"engage-last, unseen taunt",
         "both dwells run out in one tick: the one fired first closes the other, and their lines differ",
         R"({"name": "engage-last then unseen taunt", "duration_ms": 18000, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 50},
          "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}},
          "peds": [{"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [50, 0, 0]},
                   {"id": "outlaw", "pos": [0, 50, 0], "combat_with": ["player"], "shooting": true, "sees": ["player"]}],
          "timeline": [{"at_ms": 12000, "peds": {"outlaw": {"pos": [0, 20, 0]}}},
                       {"at_ms": 13000, "peds": {"micah": {"pos": [5, 0, 0]}}}]})",
         {{17000, "player_combat_engage_last"}}, 0, {}},
        {"unseen taunt, psyching", "one needs a lone enemy, the other several: never in one tick",
         R"({"name": "unseen taunt then psyching", "duration_ms": 14300, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 50},
          "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}},
          "peds": [{"id": "outlaw", "pos": [0, 20, 0], "combat_with": ["player"], "shooting": true}]})",
         {}, 142, {kUnseenTauntSight, kPsychingAimControl}},
        {"psyching, angered", "both dwells run out in one tick",
         R"({"name": "psyching then angered", "duration_ms": 15000, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 50},
          "player": {"in_combat": true, "in_cover": true, "weapons": {"0": "weapon_revolver_cattleman"}},
          "peds": [{"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"], "shooting": true},
                   {"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true}],
          "timeline": [{"at_ms": 12000, "world": {"bullets": [[3, 0, 0]]}},
                       {"at_ms": 13000, "player": {"sees": ["gunman"]}}]})",
         {{14000, "player_psyching_in_cover"}, {14000, "player_angered_in_cover"}}, 0, {}},
        {"angered, pinned, clothing",
         "at exactly half health the angered dwell and the second pinned sequence come due as the player pays",
         R"({"name": "angered, pinned, clothing", "duration_ms": 12100, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 50},
          "player": {"in_combat": true, "in_cover": true, "health": 100, "max_health": 200,
                     "weapons": {"0": "weapon_revolver_cattleman"}},
          "world": {"bullets": [[1, 0, 0]], "money": 200, "disabled": {"0": ["0x8FD015D8"]}},
          "peds": [{"id": "wolf", "human": false, "pos": [40, 0, 0], "combat_with": ["player"], "shooting": true},
                   {"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [3, 0, 0]},
                   {"id": "tailor", "on_screen": true, "pos": [0, 5, 0]}],
          "timeline": [{"at_ms": 10000, "peds": {"wolf": {"pos": [20, 0, 0]}}},
                       {"at_ms": 11500, "player": {"health": 101}},
                       {"at_ms": 12000, "player": {"health": 100, "on_screen": true}, "world": {"money": 199}}]})",
         {{12000, "player_angered_in_cover"}, {12000, "PLAYER_PINNED_IN_COVER"}, {12000, "PLAYER_PURCHASED_CLOTHING"}}, 0, {}},
        {"clothing, shelf, looting",
         "the clothing line opens the visit, so the shelf purchase of the same tick is a further one; then "
         "the looting hold",
         R"({"name": "clothing, shelf, looting", "duration_ms": 14000, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 90},
          "player": {"tasks": [410, 445]},
          "world": {"money": 200, "disabled": {"0": ["0x8FD015D8"]}},
          "peds": [{"id": "tailor", "on_screen": true, "pos": [0, 5, 0]},
                   {"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [3, 0, 0]}],
          "timeline": [{"at_ms": 12000, "player": {"on_screen": true}, "world": {"money": 199},
                        "add_peds": [{"id": "body", "dead": true, "male": false, "pos": [0.2, 0, 0]}]}]})",
         {{12000, "PLAYER_PURCHASED_CLOTHING"},
          {12000, "PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL"},
          {13000, "LOOTING_FEMALE_BODY"}}, 0, {}},
        {"looting, unseen fire", "one needs the player out of combat, the other in it: never in one tick",
         R"({"name": "looting then unseen fire", "duration_ms": 200, "frame_ms": [100], "speech_ms": 0,
          "player": {"in_combat": true, "in_cover": true},
          "peds": [{"id": "rifleman", "dead": true, "pos": [0, 40, 0], "combat_with": ["player"], "impact": [1, 1, 0]}]})",
         {}, 1, {kLootingTask, kUnseenFireImpact}},
        {"unseen fire, wagon spur", "the start stamp's 10 s run out as the team is spurred",
         R"({"name": "unseen fire then wagon", "duration_ms": 10100, "frame_ms": [100], "speech_ms": 0,
          "game_random": {"mode": "fixed", "value": 50},
          "player": {"in_combat": true, "in_cover": true},
          "peds": [{"id": "dog", "human": false, "shooting": true, "pos": [0, 80, 0]},
                   {"id": "rifleman", "dead": true, "pos": [0, 40, 0], "combat_with": ["player"], "impact": [1, 1, 0]}],
          "timeline": [{"at_ms": 10000, "world": {"pressed": {"0": ["INPUT_VEH_DRAFT_ACCELERATE"]}}}]})",
         {{10000, "player_under_fire_unseen"}, {10000, "SPURS_WAGON_FROM_STOP_URGENT"}}, 0, {}},
        {"wagon spur, missed shot",
         "both in one tick, drawing from one random sequence: the wagon's pause takes the first number",
         R"({"name": "wagon then missed shot", "duration_ms": 12100, "frame_ms": [100], "speech_ms": 0,
          "crt_rand": {"queue": [50, 99, 0]},
          "vehicles": [{"id": "wagon", "speed": 6.0}],
          "player": {"in_combat": true, "vehicle": "wagon", "shooting": true, "aim_target": "outlaw",
                     "weapons": {"0": "weapon_revolver_cattleman"}},
          "world": {"pressed": {"0": ["INPUT_AIM"]}},
          "peds": [{"id": "dog", "human": false, "shooting": true, "pos": [0, 80, 0]},
                   {"id": "outlaw", "pos": [17, 0, 0]}],
          "timeline": [{"at_ms": 11500, "peds": {"outlaw": {"combat_with": ["player"]}}},
                       {"at_ms": 12000, "world": {"pressed": {"0": ["INPUT_AIM", "INPUT_VEH_DRAFT_ACCELERATE"]}}}]})",
         {{12000, "SPURS_WAGON_WHILE_MOVING_URGENT"}, {12000, "GENERIC_CURSE_HIGH"}}, 0, {}},
        {"missed shot, fight tracker",
         "between its own queries the missed shot aims at what the tracker found last tick, which still "
         "counts in the tick the player stops aiming at the foe",
         R"({"name": "missed shot then tracker", "duration_ms": 2000, "frame_ms": [100], "speech_ms": 0,
          "crt_rand": {"queue": [99, 0, 99, 0]},
          "player": {"shooting": true, "aim_target": "outlaw", "weapons": {"0": "weapon_revolver_cattleman"}},
          "world": {"pressed": {"0": ["INPUT_AIM"]}},
          "peds": [{"id": "outlaw", "pos": [17, 0, 0], "combat_with": ["player"]}],
          "timeline": [{"at_ms": 1100, "player": {"aim_target": null}}]})",
         {{500, "GENERIC_CURSE_HIGH"}, {1100, "GENERIC_CURSE_HIGH"}}, 0, {}},
        {"fight tracker, taunts, end of tick",
         "the taunts see the tenth fight second in the tick it is counted, before the frame ends",
         R"({"name": "tracker, taunts, end of tick", "duration_ms": 9500, "frame_ms": [100], "speech_ms": 0,
          "crt_rand": {"queue": [99, 0, 0]},
          "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}},
          "peds": [{"id": "outlaw", "pos": [10, 0, 0], "combat_with": ["player"], "shooting": true, "combat_sees": ["player"]}]})",
         {{9100, "PLAYER_TAUNT_SINGLE_ENEMY_POS_NEAR"}}, 0, {}},
    };
    // Every case runs in a world of its own, so no dwell, pause or random number carries over from
    // one pair to the next through the scenario.
    for (const OrderCase& c : cases) {
        // Skipped only in a build with the frame cache, where a repeated question never reaches
        // the trace and the search would fail although the order is right.
        if (DRAWL_FRAME_CACHE && c.repeatsAQuestion) continue;
        // The trace is requested only for the cases that search it. The others need nothing but
        // the speech list.
        const sim::RunResult result = simtest::run(c.world, !c.asked.empty());
        // An ASSERT here ends the whole test, so the cases after a run with an error are not
        // tried. A wrong order is only an EXPECT and lets the remaining cases run.
        ASSERT_TRUE(result.error.empty()) << c.neighbours << ": " << result.error;
        if (c.asked.empty()) {
            // Comparing the sizes first also protects the loop: with unequal lengths `same` is
            // false from the start, and no entry past the end of the shorter list is read.
            bool same = result.speech.size() == c.heard.size();
            for (size_t i = 0; same && i < c.heard.size(); ++i) {
                // Both the time and the name must match. The right lines at the right times but in
                // swapped order still fail, and that is how a swap within one tick shows.
                same = result.speech[i].offsetMs == c.heard[i].atMs && result.speech[i].line == c.heard[i].line;
            }
            EXPECT_TRUE(same) << c.neighbours << ": " << c.shows << "; heard:" << describe(result.speech);
            continue;
        }
        // Holds the position of the last marker found. It has no meaning for the first marker,
        // which is why the order check below leaves that one out.
        size_t previous = 0;
        for (size_t m = 0; m < c.asked.size(); ++m) {
            const Marker& marker = c.asked[m];
            size_t at = SIZE_MAX;
            // The condition on `at` ends the search at the first match. Starting at previous + 1
            // keeps the earlier marker's own call out of the search.
            for (size_t i = marker.afterPrevious ? previous + 1 : 0; i < result.trace.size() && at == SIZE_MAX; ++i) {
                const sim::NativeCallRecord& call = result.trace[i];
                if (call.tick == c.tick && call.hash == marker.hash && marker.matches(call.args)) at = i;
            }
            // For a marker with `afterPrevious` this is the check that counts, since whatever it
            // finds already lies behind the previous one. Its upper limit comes from the next
            // marker: the aim control must be first asked after the gate's question.
            ASSERT_NE(at, SIZE_MAX) << c.neighbours << ": in tick " << c.tick << " nobody asks \"" << marker.block << "\"";
            // The test for m == 0 comes first for two reasons: the first marker has nothing to
            // follow, and the message reads c.asked[m - 1]. The message is built only on failure,
            // so that index is never used with m at 0.
            EXPECT_TRUE(m == 0 || at > previous) << c.neighbours << ": " << c.shows << "; in tick " << c.tick
                                                 << " \"" << marker.block << "\" comes before \""
                                                 << c.asked[m - 1].block << "\"";
            // Updated even after a failed order check, so the next marker is compared with its
            // direct neighbour and one swap is not reported again for every marker that follows.
            previous = at;
        }
    }
}

}  // namespace
