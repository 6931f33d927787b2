// The hostile census: "several enemies" means at least two qualifying peds, wherever they
// stand in the game's list.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "tests/sim_support.h"

namespace {

constexpr const char* kEnemy = R"({"id": "%ID%", "pos": [10, 0, 0], "in_combat": true})";

std::string enemy(const std::string& id) {
    std::string text = kEnemy;
    text.replace(text.find("%ID%"), 4, id);
    return text;
}

// Calm townsfolk that push the enemies further down the list; the player is listed first.
std::string fillers(int copies) {
    return R"({"id": "townsfolk", "copies": )" + std::to_string(copies) + R"(, "pos": [5, 0, 0]})";
}

std::string world(const std::string& peds, const std::string& player = "{}") {
    return R"({"name": "census", "duration_ms": 1000, "player": )" + player + R"(, "peds": [)" + peds + "]}";
}

// Takes a fresh snapshot of the world and runs the census on it.
bool censusSaysSeveral(const std::string& json, int32_t* pedCount = nullptr) {
    simtest::DirectHost direct(json);
    tick.multipleEnemies = !tick.multipleEnemies;  // must be recomputed, not left over
    simtest::newTick();
    runHostileCensus();
    EXPECT_TRUE(direct.host.error().empty()) << direct.host.error();
    if (pedCount) *pedCount = tick.pedCount;
    return tick.multipleEnemies;
}

TEST(HostileCensus, ALoneEnemyIsNeverSeveralWhereverTheGameListsIt) {
    struct Case {
        int fillersBefore;
        int32_t listIndex;  // the enemy's place in the list, the player's own ped at 0
    };
    for (const Case c : {Case{0, 1}, Case{98, 99}, Case{99, 100}, Case{199, 200}, Case{1000, 1001}}) {
        const std::string peds = c.fillersBefore ? fillers(c.fillersBefore) + "," + enemy("outlaw") : enemy("outlaw");
        int32_t pedCount = 0;
        EXPECT_FALSE(censusSaysSeveral(world(peds), &pedCount)) << "lone enemy at list index " << c.listIndex;
        EXPECT_EQ(pedCount, c.listIndex + 1) << "the enemy is the last listed ped";
    }
}

TEST(HostileCensus, TwoQualifyingEnemiesAreSeveralWhereverTheyStand) {
    // The player's own ped unlisted, then listed last: the first enemy heads the list.
    EXPECT_TRUE(censusSaysSeveral(world(enemy("a") + "," + enemy("b"), R"({"listed": false})")));
    EXPECT_TRUE(censusSaysSeveral(world(enemy("a") + "," + enemy("b"), R"({"listed": "last"})")));
    EXPECT_TRUE(censusSaysSeveral(world(enemy("a") + "," + fillers(150) + "," + enemy("b"))));
    EXPECT_TRUE(censusSaysSeveral(world(fillers(300) + "," + enemy("a") + "," + enemy("b"))));
    EXPECT_TRUE(censusSaysSeveral(world(R"({"id": "gang", "copies": 5, "pos": [3, 3, 0], "in_combat": true})")));
}

TEST(HostileCensus, NoPedsOrNoneQualifyingIsNotSeveral) {
    EXPECT_FALSE(censusSaysSeveral(world("", R"({"listed": false})")));
    EXPECT_FALSE(censusSaysSeveral(world(fillers(20))));
}

// Each case pairs one qualifying enemy with a second ped that must not count.
TEST(HostileCensus, SecondPedCountsOnlyWhenItPassesEveryTest) {
    struct Case {
        const char* second;
        bool counts;
        const char* why;
    };
    const Case cases[] = {
        {R"({"id": "x", "pos": [60, 0, 80], "in_combat": true})", true, "exactly 100.0 m in 3D counts"},
        {R"({"id": "x", "pos": [0, 0, 100.01], "in_combat": true})", false, "100.01 m is out of range"},
        {R"({"id": "x", "pos": [5, 0, 0], "in_combat": true, "group": "REL_GANG_DUTCHS"})", false,
         "companion group never counts"},
        {R"({"id": "x", "pos": [5, 0, 0], "in_combat": true, "is_player": true})", false, "another player"},
        {R"({"id": "x", "pos": [5, 0, 0], "in_combat": true, "dead": true})", false, "dead or dying"},
        {R"({"id": "x", "pos": [5, 0, 0], "in_combat": true, "human": false})", false, "not human"},
        {R"({"id": "x", "pos": [5, 0, 0]})", false, "not in combat"},
        {R"({"id": "x", "pos": [5, 0, 0], "combat_with": ["outlaw"]})", true, "in combat with anyone counts"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(censusSaysSeveral(world(enemy("outlaw") + "," + c.second)), c.counts) << c.why;
    }
}

TEST(HostileCensus, PlayersOwnPedNeverCountsEvenInCombat) {
    EXPECT_FALSE(censusSaysSeveral(world(enemy("outlaw"), R"({"in_combat": true})")));
}

// The identity queries for every ped, the distance only for those that pass them, and the
// combat, human and death queries only within range.
TEST(HostileCensus, AsksEachPedOnlyWhatItsEarlierTestsAllow) {
    simtest::DirectHost direct(world(R"({"id": "companion", "pos": [5, 0, 0], "group": "REL_GANG_DUTCHS"},
        {"id": "faraway", "pos": [500, 0, 0], "in_combat": true},
        {"id": "calm", "pos": [5, 0, 0]},
        {"id": "outlaw", "pos": [5, 0, 0], "in_combat": true})"));
    simtest::newTick();
    direct.host.setTracing(true);
    runHostileCensus();
    std::set<std::string> asked;  // "id:native"
    for (const sim::NativeCallRecord& call : direct.host.trace()) {
        const std::string id = direct.host.world().idOf(static_cast<int32_t>(call.args.empty() ? 0 : call.args[0]));
        if (!id.empty()) asked.insert(id + ":" + sim::nativeName(call.hash));
    }
    auto wasAsked = [&](const std::string& id, uint64_t hash) { return asked.count(id + ":" + sim::nativeName(hash)) > 0; };
    constexpr uint64_t kGroup = hashOf("GET_PED_RELATIONSHIP_GROUP_HASH"), kIsPlayer = hashOf("IS_PED_A_PLAYER"), kCoords = hashOf("GET_ENTITY_COORDS"),
                       kCombat = hashOf("IS_PED_IN_COMBAT"), kHuman = hashOf("IS_PED_HUMAN"), kDead = hashOf("IS_PED_DEAD_OR_DYING");
    for (const char* id : {"companion", "faraway", "calm", "outlaw"}) {
        EXPECT_TRUE(wasAsked(id, kGroup) && wasAsked(id, kIsPlayer)) << id;
    }
    EXPECT_FALSE(wasAsked("companion", kCoords));
    EXPECT_TRUE(wasAsked("faraway", kCoords));
    EXPECT_FALSE(wasAsked("faraway", kCombat));
    EXPECT_TRUE(wasAsked("calm", kCombat));
    EXPECT_FALSE(wasAsked("calm", kHuman));
    EXPECT_TRUE(wasAsked("outlaw", kHuman) && wasAsked("outlaw", kDead));
    EXPECT_FALSE(tick.multipleEnemies);
}

}  // namespace
