// Distance tests: an unknown distance is farther than every threshold, in the helpers and in
// every comparison that uses them.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "core/distance.h"
#include "core/shared_state.h"
#include "lines/angered_in_cover.h"
#include "lines/close_quarters.h"
#include "lines/gang_engagement.h"
#include "lines/law_near_miss.h"
#include "lines/looting.h"
#include "lines/missed_shot.h"
#include "lines/pinned_in_cover.h"
#include "lines/post_fight.h"
#include "lines/psyching_in_cover.h"
#include "lines/under_fire.h"
#include "lines/unseen_fire.h"
#include "tests/combat_line_block.h"

namespace {

// Checks that a distance of NaN is treated like an infinite one, first in the four comparison
// helpers and then in the blocks that use them. The second part is a table: an entry builds a
// small world, puts a ped or an impact at the given distance, ticks one block and reports whether
// the effect of a passed distance test shows. A final loop calls each entry at its threshold, at
// infinity and at NaN. The rest of an entry's world is set up to pass, so that the distance alone
// decides the answer.
TEST(Distance, AnUnknownDistanceIsFartherThanEveryThreshold) {
    constexpr double kLimit = 30.0;
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double distance;
        bool within, nearer, beyond, atLeast;
    };
    // The helpers form two opposite pairs: within and beyond, nearer and at least. At exactly 30.0
    // within and at least hold, while nearer and beyond do not. Ordinary comparisons with NaN are
    // false, so a plain d > 30.0 would call an unknown distance not beyond; the expected true
    // needs the form !(d <= 30.0). The negated NaN shows that the sign bit makes no difference.
    const Case cases[] = {
        {29.99, true, true, false, false},
        {kLimit, true, false, false, true},
        {30.01, false, false, true, true},
        {kInf, false, false, true, true},
        {kNan, false, false, true, true},
        {-kNan, false, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWithin(c.distance, kLimit), c.within) << c.distance;
        EXPECT_EQ(isNearerThan(c.distance, kLimit), c.nearer) << c.distance;
        EXPECT_EQ(isBeyond(c.distance, kLimit), c.beyond) << c.distance;
        EXPECT_EQ(isAtLeast(c.distance, kLimit), c.atLeast) << c.distance;
    }
}

}  // namespace

// --- Every distance test of the plug-in, each run by its own block against a stand-in world
// in which one ped (or one impact point) lies the given distance from the player.

namespace {

// Used as a coordinate, NaN carries through the distance arithmetic, so the block measures an
// unknown distance instead of being handed one.
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
constexpr float kEndless = std::numeric_limits<float>::infinity();

// Ties a block's state type to the function that runs on it, so a test names the pair once and
// gets a state it can preset and read back.
template <typename State, void (*Run)(State&)>
using Block = combattest::LineBlock<State, Run>;

// Moves the ped along one axis with the other two at zero, so the measured distance is the given
// number without rounding. The checks at exactly the threshold depend on this.
void placeAt(sim::SimPed& ped, float distanceM) { ped.pos = {distanceM, 0.0f, 0.0f}; }

// One distance test of one block, with the answers expected at the three distances. In each row
// the answer for NaN equals the one for infinity.
struct Comparison {
    const char* what;
    float thresholdM;
    // Whether the test holds with the distance at the threshold itself, +infinity and NaN.
    bool atThreshold, atInfinity, atNan;
    // Builds its own world on every call, so the three distances tried for a row do not share a
    // block's state.
    std::function<bool(float)> holdsAt;
};

// Several enemies, the gunman fighting the player 20 m off, a good draw.
constexpr const char* kBulletWorld = R"({"name": "bullets", "duration_ms": 1000, "frame_ms": [10],
    "clock": {"game_timer_start": 200000}, "game_random": {"mode": "fixed", "value": 90},
    "player": {"weapons": {"0": "weapon_revolver_cattleman"}}, "world": {"bullets": [[1, 0, 0]]},
    "peds": [{"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true},
             {"id": "x", "combat_with": ["player"]}]})";

// Shared by two blocks whose state types and latches differ, which is why the latch comes in as a
// pointer to member. True means the tick stamped the latch, which clears its armed flag.
template <typename State, void (*Run)(State&)>
bool stampsTheBulletDwell(float distanceM, DwellLatch State::*latch, int32_t seconds) {
    Block<State, Run> b(kBulletWorld);
    placeAt(b.fight.ped("x"), distanceM);
    // The latch starts armed, so finding it unarmed afterwards can only come from the tick below.
    b.state.*latch = DwellLatch{true, b.now()};
    b.tick(seconds);
    return !(b.state.*latch).armed;
}

// The block accepts a shooter beyond 10 m and within 30 m: exactly 10 m fails and exactly 30 m
// passes. An infinite or unknown distance passes the first half but fails the second, so the table
// expects false for it in both rows.
bool stampsTheUnderFireDwell(float distanceM) {
    return stampsTheBulletDwell<UnderFireState, underFireLines>(distanceM, &UnderFireState::underFireLatch, 30);
}
bool stampsTheNearMissDwell(float distanceM) {
    return stampsTheBulletDwell<LawNearMissState, lawNearMissLines>(distanceM, &LawNearMissState::nearMissLatch, 10);
}

// The gang engagement with a good draw: the pair steps the dwell when both stand within reach.
bool stepsTheGangDwell(const char* who, float distanceM) {
    // The two brawlers keep several enemies reported whichever ped is moved: at 50 m they are
    // inside the census range of 100 m. They are also outside the 30 m reach, so they cannot stand
    // in for the gunman.
    Block<GangEngagementState, gangEngagementLine> b(R"({"name": "gang", "duration_ms": 1000,
        "player": {"weapons": {"0": "weapon_revolver_cattleman"}},
        "peds": [{"id": "dutch", "group": "REL_GANG_DUTCHS", "pos": [5, 0, 0]},
                 {"id": "gunman", "pos": [20, 0, 0], "combat_with": ["player"]},
                 {"id": "brawler", "copies": 2, "pos": [0, 50, 0], "in_combat": true}]})");
    // Moves one of the pair and leaves the other within 30 m, so a false result is due to the
    // moved ped.
    placeAt(b.fight.ped(who), distanceM);
    // The draw is preset to a good one, so chance has no part in the result.
    b.state.engageDrawArmed = false;
    b.state.engageDraw = 50;
    b.tick(10);
    return !b.state.engageLatch.armed;
}

// Works as the gang check does: the ped named is moved while the other stays at its 5 m or 10 m,
// inside the 30 m limit.
bool stepsTheEngageLastDwell(const char* who, float distanceM) {
    Block<CloseQuartersState, engageLastLine> b(R"({"name": "engage last", "duration_ms": 1000,
        "peds": [{"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [5, 0, 0]},
                 {"id": "outlaw", "pos": [10, 0, 0], "combat_with": ["player"]}]})");
    placeAt(b.fight.ped(who), distanceM);
    b.tick(0);
    return !b.state.engageLastLatch.armed;
}

// Tests two limits in one world. Micah at 2 m meets the 10 m limit while the body is moved, and
// the body at 0.2 m meets the 0.5 m limit while Micah is moved.
bool speaksOverTheBody(const char* who, float distanceM) {
    Block<LootingState, lootingLines> b(R"({"name": "loot", "duration_ms": 1000,
        "game_random": {"mode": "fixed", "value": 90}, "player": {"tasks": [445]},
        "peds": [{"id": "micah", "group": "REL_GANG_DUTCHS", "pos": [2, 0, 0]},
                 {"id": "body", "pos": [0.2, 0, 0], "dead": true}]})");
    placeAt(b.fight.ped(who), distanceM);
    // Asks for exactly one line, so silence and a second line both count as failure.
    return b.tick(0).size() == 1;
}

// A fallen shooter out of sight, his rest long over: `shooterM` off, his last shot `impactM` off.
bool speaksOfUnseenFire(float shooterM, float impactM) {
    Block<UnseenFireState, unseenFireLine> b(R"({"name": "unseen", "duration_ms": 1000,
        "game_random": {"mode": "fixed", "value": 50}, "player": {"in_cover": true},
        "peds": [{"id": "x", "dead": true, "combat_with": ["player"]}]})");
    placeAt(b.fight.ped("x"), shooterM);
    // The impact is placed apart from the shooter because the block tests both distances: the
    // shooter must be at least 30 m off and the shot nearer than 5 m. The table holds one at a
    // passing value, 1 m or 40 m, while it varies the other.
    b.fight.ped("x").impact = sim::Point{impactM, 0.0f, 0.0f};
    b.state.unseenStamp = b.now() - 10000;
    // The second argument is true in the worlds that put the player in cover.
    return b.tick(0, true).size() == 1;
}

TEST(Distance, EveryDistanceTestTakesAnUnknownDistanceAsFar) {
    using fighttest::FightWorld;
    const Comparison comparisons[] = {
        {"census: a second foe within 100 m makes several", 100.0f, true, false, false, [](float d) {
             // Ped "a" at 5 m already counts as one, so the answer is whether "x" becomes the
             // second. At 100 m it does.
             FightWorld w(R"({"name": "census", "duration_ms": 1000,
                 "peds": [{"id": "a", "pos": [5, 0, 0], "in_combat": true}, {"id": "x", "in_combat": true}]})");
             placeAt(w.ped("x"), d);
             w.snapshot();
             return tick.multipleEnemies;
         }},
        {"fight tracker: the last ped at least 30 m off lets a bystander spoil the taunt", 30.0f, true, true, true,
         [](float d) {
             FightWorld w(R"({"name": "calm", "duration_ms": 1000, "player": {"in_combat": true},
                 "peds": [{"id": "x"}]})");
             placeAt(w.ped("x"), d);
             w.trackerTick();  // the range pass measures the last ped
             ::fight.tauntReady = true;
             // The flag is set between the two ticks, so its loss is the work of this one, which
             // acts on the range the first tick measured. Here a far or unknown range makes the
             // test hold, the reverse of the census.
             w.trackerTick();
             return !::fight.tauntReady;
         }},
        {"fight tracker: an aimed-at foe at least 20 m off readies a taunt", 20.0f, true, true, true, [](float d) {
             FightWorld w(R"({"name": "aim", "duration_ms": 1000,
                 "player": {"in_combat": true, "aim_target": "x", "weapons": {"0": "weapon_revolver_cattleman"}},
                 "peds": [{"id": "x", "combat_with": ["player"]}, {"id": "shooter", "pos": [5, 0, 0], "shooting": true}]})");
             placeAt(w.ped("x"), d);
             w.trackerTick();  // the shot engages the fight
             // A second tick is needed because the fight has to be engaged before an aimed-at foe
             // can ready a taunt.
             w.trackerTick();
             return ::fight.tauntReady;
         }},
        {"fight tracker: a foe at least 20 m off is far", 20.0f, true, true, true, [](float d) {
             FightWorld w(R"({"name": "far", "duration_ms": 1000, "player": {"in_combat": true},
                 "peds": [{"id": "x", "combat_with": ["player"]}]})");
             placeAt(w.ped("x"), d);
             w.trackerTick();
             return ::fight.enemyFar;
         }},
        {"post-fight: a body within 30 m is spoken of", 30.0f, true, false, false, [](float d) {
             Block<PostFightState, postFightLines> b(R"({"name": "won", "duration_ms": 1000,
                 "player": {"weapons": {"0": "weapon_revolver_cattleman"}},
                 "peds": [{"id": "x", "dead": true, "cause_of_death": "weapon_revolver_cattleman"}]})");
             placeAt(b.fight.ped("x"), d);
             // The latch is preset as stamped 5000 ms ago, so the test need not play out the fight
             // and the time after it.
             b.state.wonFightLatch = DwellLatch{false, b.now() - 5000};
             return b.tick(10).size() == 1;
         }},
        {"gang engagement: a companion within 30 m", 30.0f, true, false, false,
         [](float d) { return stepsTheGangDwell("dutch", d); }},
        {"gang engagement: an enemy within 30 m", 30.0f, true, false, false,
         [](float d) { return stepsTheGangDwell("gunman", d); }},
        {"under fire: a shooter beyond 10 m (and within 30 m)", 10.0f, false, false, false, stampsTheUnderFireDwell},
        {"under fire: a shooter within 30 m (and beyond 10 m)", 30.0f, true, false, false, stampsTheUnderFireDwell},
        {"law near miss: a shooter beyond 10 m (and within 30 m)", 10.0f, false, false, false, stampsTheNearMissDwell},
        {"law near miss: a shooter within 30 m (and beyond 10 m)", 30.0f, true, false, false, stampsTheNearMissDwell},
        {"engage-last: a companion within 30 m", 30.0f, true, false, false,
         [](float d) { return stepsTheEngageLastDwell("micah", d); }},
        {"engage-last: an enemy within 30 m", 30.0f, true, false, false,
         [](float d) { return stepsTheEngageLastDwell("outlaw", d); }},
        {"unseen taunt: an enemy within 30 m", 30.0f, true, false, false, [](float d) {
             Block<CloseQuartersState, unseenTauntLine> b(R"({"name": "unseen taunt", "duration_ms": 1000,
                 "player": {"weapons": {"0": "weapon_revolver_cattleman"}},
                 "peds": [{"id": "x", "combat_with": ["player"]}]})");
             placeAt(b.fight.ped("x"), d);
             // The preset draw takes chance out, leaving the distance of the one enemy to decide
             // whether the latch is stamped.
             b.state.closeQuartersDrawArmed = false;
             b.state.closeQuartersDraw = 50;
             b.tick(10);
             return !b.state.unseenTauntLatch.armed;
         }},
        // Two more foes out of view keep several enemies reported wherever the one in view stands.
        {"psyching in cover: an enemy in view within 30 m", 30.0f, true, false, false, [](float d) {
             // The two "y" peds stand at 10 m, inside the limit, but the player sees just "x".
             // With "x" too far the result must be false, which also shows that a near enemy out
             // of view does not satisfy the test.
             Block<PsychingState, psychingInCoverLine> b(R"({"name": "psyching", "duration_ms": 1000,
                 "player": {"sees": ["x"], "weapons": {"0": "weapon_revolver_cattleman"}},
                 "peds": [{"id": "x", "combat_with": ["player"]},
                          {"id": "y", "pos": [0, 10, 0], "copies": 2, "combat_with": ["player"]}]})");
             placeAt(b.fight.ped("x"), d);
             b.tick(0);
             return !b.state.psychLatch.armed;
         }},
        {"angered in cover: an enemy within 30 m", 30.0f, true, false, false, [](float d) {
             Block<AngeredState, angeredInCoverLine> b(R"({"name": "angered", "duration_ms": 1000,
                 "player": {"in_cover": true, "weapons": {"0": "weapon_revolver_cattleman"}},
                 "world": {"bullets": [[1, 0, 0]]}, "peds": [{"id": "x", "combat_with": ["player"]}]})");
             placeAt(b.fight.ped("x"), d);
             // Bullets pass and the player is in cover in this world at any distance, so the stamp
             // depends on where "x" stands.
             b.tick(10, true);
             return !b.state.angerLatch.armed;
         }},
        {"pinned in cover: a companion within 10 m starts the sequence", 10.0f, true, false, false, [](float d) {
             Block<PinnedState, pinnedInCoverLine> b(R"({"name": "pinned", "duration_ms": 1000,
                 "game_random": {"mode": "fixed", "value": 50},
                 "player": {"in_cover": true, "health": 100, "max_health": 200},
                 "peds": [{"id": "x", "group": "REL_GANG_DUTCHS"}]})");
             placeAt(b.fight.ped("x"), d);
             ::fight.coverTicks = 21;
             // One tick is enough because the count of ticks in cover was set by hand just before
             // it.
             b.tick(0, true);
             return b.state.pinSaid;
         }},
        {"looting: a companion within 10 m", 10.0f, true, false, false,
         [](float d) { return speaksOverTheBody("micah", d); }},
        {"looting: a body nearer than 0.5 m", 0.5f, false, false, false,
         [](float d) { return speaksOverTheBody("body", d); }},
        {"missed shot: a target at least 15 m off", 15.0f, true, true, true, [](float d) {
             Block<MissedShotState, missedShotLines> b(R"({"name": "missed", "duration_ms": 1000,
                 "player": {"shooting": true, "aim_target": "x"}, "world": {"pressed": {"0": ["INPUT_AIM"]}},
                 "peds": [{"id": "x", "combat_with": ["player"]}]})");
             placeAt(b.fight.ped("x"), d);
             b.tick(0);
             // A target too near to count as missed leaves the latch armed; at exactly 15 m, or at
             // an unknown distance, the latch is stamped.
             return !b.state.missLatch.armed;
         }},
        {"unseen fire: a shooter at least 30 m off", 30.0f, true, true, true,
         [](float d) { return speaksOfUnseenFire(d, 1.0f); }},
        {"unseen fire: a last shot nearer than 5 m", 5.0f, false, false, false,
         [](float d) { return speaksOfUnseenFire(40.0f, d); }},
    };
    for (const Comparison& c : comparisons) {
        // Pins down whether the limit itself belongs to the range: 100 m still counts for the
        // census, while 10 m is not yet beyond 10 m for the under-fire line.
        EXPECT_EQ(c.holdsAt(c.thresholdM), c.atThreshold) << c.what << ", exactly " << c.thresholdM << " m";
        EXPECT_EQ(c.holdsAt(kEndless), c.atInfinity) << c.what << ", infinitely far";
        // The message names the case in words. What is compared is the block's yes or no, not the
        // NaN itself, which would equal nothing.
        EXPECT_EQ(c.holdsAt(kUnknown), c.atNan) << c.what << ", an unknown distance";
    }
}

}  // namespace
