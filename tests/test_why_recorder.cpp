// The stand-in's record of why a block said nothing: the first failed test, the ped or pair
// of a scan that got furthest, the tests after a scan, and the ways of a block's lines.
#include <gtest/gtest.h>

#include "sim/why_recorder.h"

namespace {

// Starts every test inside an open attempt: block 5 is watched and has been entered at tick 7, 120
// ms into the run, with three peds in the world. The tests then report what a block would report
// while it runs.
struct Recording : testing::Test {
    Recording() {
        for (const char* id : {"dutch", "bandit", "drifter"}) {
            sim::SimPed ped;
            ped.id = id;
            ped.handle = handle(id);
            world.peds.push_back(ped);
        }
        // Watching has to come before entering, since an attempt of a block that is not watched
        // leaves no verdict.
        why.watch({5});
        why.enterBlock(5, 7, 120);
    }
    // Every id other than dutch and bandit answers 0x102, drifter's handle, so a ped added to the
    // fixture needs a branch of its own here.
    static int32_t handle(const std::string& id) { return id == "dutch" ? 0x100 : id == "bandit" ? 0x101 : 0x102; }
    // Closes the open attempt, whose verdict is not complete until then, and expects it to be the
    // only one. A test that enters a block again or names a path gets more verdicts and has to
    // read the list itself.
    const sim::BlockVerdict& only() {
        why.finish();
        EXPECT_EQ(why.verdicts().size(), 1u);
        return why.verdicts().front();
    }
    // Must be declared before `why`, which is built from it. The recorder goes on reading this
    // world: a test below empties it after construction and expects the verdict to follow.
    sim::World world;
    sim::WhyRecorder why{world};
};

TEST_F(Recording, AGateNamesTheFirstTestThatFailed) {
    // The text is the reason to print if the test fails, and the flag says whether it passed.
    // "speech playing" passed and so is not reported; "player unarmed" is the first failure, and
    // the failure after it does not replace it.
    why.test("speech playing", true, 0, 0);
    why.test("player unarmed", false, 0, 0);
    why.test("not several enemies", false, 0, 0);
    const sim::BlockVerdict& v = only();
    EXPECT_EQ(v.tick, 7u);
    EXPECT_EQ(v.offsetMs, 120u);
    EXPECT_EQ(v.block, 5);
    EXPECT_EQ(v.subject, "");
    EXPECT_EQ(v.stop, "player unarmed");
}

// Progress is the number of tests passed before the failure: dutch 0, bandit 1, drifter 0. Bandit
// is named although drifter was looked at last, and the two numbers fill the braces in order.
TEST_F(Recording, AScanNamesThePedThatGotFurthest) {
    why.test("gate", true, 0, 0);
    why.ped(handle("dutch"));
    why.test("not in combat with the player", false, 0, 0);
    why.ped(handle("bandit"));
    why.test("alive", true, 0, 0);
    why.test("draw {} < {}", false, 42, 50);
    why.ped(handle("drifter"));
    why.test("alive", false, 0, 0);
    const sim::BlockVerdict& v = only();
    EXPECT_EQ(v.subject, "bandit");
    EXPECT_EQ(v.stop, "draw 42 < 50");
}

// A pair inherits the tests its companion passed. Dutch passed 2, so dutch + dutch stops at 2,
// dutch + bandit at 3 and drifter at 1. Without the inherited tests the winning pair would have 1,
// level with drifter.
TEST_F(Recording, EachPairGoesOnFromItsCompanionsTests) {
    why.ped(handle("dutch"));
    why.test("not a companion", true, 0, 0);
    why.test("companion beyond 30 m", true, 0, 0);
    why.pair(handle("dutch"), handle("dutch"));
    why.test("not in combat with the player", false, 0, 0);
    why.pair(handle("dutch"), handle("bandit"));
    why.test("not in combat with the player", true, 0, 0);
    why.test("dead or dying", false, 0, 0);
    why.ped(handle("drifter"));
    why.test("not a companion", true, 0, 0);
    why.test("companion beyond 30 m", false, 0, 0);
    const sim::BlockVerdict& v = only();
    EXPECT_EQ(v.subject, "dutch + bandit");
    EXPECT_EQ(v.stop, "dead or dying");
}

TEST_F(Recording, TestsAfterTheScanBelongToThePedThatGotFurthest) {
    why.ped(handle("dutch"));
    why.test("beyond 30 m", false, 0, 0);
    why.ped(handle("bandit"));
    why.test("beyond 30 m", true, 0, 0);
    why.test("dwell until game timer {}", true, 2000, 0);
    why.ped(handle("drifter"));
    why.test("beyond 30 m", false, 0, 0);
    // Ends the scan, so that the draw is charged to the ped that got furthest (bandit, with two
    // tests passed) and not to drifter, the last one looked at.
    why.scanEnd();
    why.test("draw {} < 50", false, 49, 0);
    const sim::BlockVerdict& v = only();
    EXPECT_EQ(v.subject, "bandit");
    EXPECT_EQ(v.stop, "draw 49 < 50");
}

// Each path opens a verdict of its own, and a failure on one does not stop the next. What came
// before the first path counts too: no test failed there, so its verdict has an empty path and an
// empty stop, which makes three.
TEST_F(Recording, EachWayOfABlocksLinesHasAVerdictOfItsOwn) {
    why.path("FIRST");
    why.test("the visit has had a line", false, 0, 0);
    why.path("THANKS*");
    why.test("still in the shop", false, 0, 0);
    why.finish();
    ASSERT_EQ(why.verdicts().size(), 3u);
    EXPECT_EQ(why.verdicts()[0].path, "");
    EXPECT_EQ(why.verdicts()[0].stop, "");
    EXPECT_EQ(why.verdicts()[1].path, "FIRST");
    EXPECT_EQ(why.verdicts()[1].stop, "the visit has had a line");
    EXPECT_EQ(why.verdicts()[2].path, "THANKS*");
    EXPECT_EQ(why.verdicts()[2].stop, "still in the shop");
}

TEST_F(Recording, AScanOverNoPedsSaysSo) {
    why.test("gate", true, 0, 0);
    EXPECT_EQ(only().stop, "");
    world.peds.clear();
    // The player can be scanned like a ped, so the list is empty only when the player is unlisted
    // as well. The block reports the same passed gate both times; the world alone makes the
    // difference between an empty stop and "no peds listed".
    world.player.listed = false;
    why.enterBlock(5, 8, 137);
    why.test("gate", true, 0, 0);
    why.finish();
    EXPECT_EQ(why.verdicts().back().stop, "no peds listed");
}

TEST_F(Recording, OnlyWatchedBlocksGetVerdicts) {
    // Entering another block ends the attempt at tick 7, which keeps its verdict although it made
    // no test. The failure reported under block 6 leaves none.
    why.enterBlock(6, 7, 120);
    why.test("speech playing", false, 0, 0);
    why.enterBlock(5, 8, 137);
    why.finish();
    ASSERT_EQ(why.verdicts().size(), 2u);
    EXPECT_EQ(why.verdicts()[0].tick, 7u);
    EXPECT_EQ(why.verdicts()[1].tick, 8u);
    for (const sim::BlockVerdict& v : why.verdicts()) EXPECT_EQ(v.block, 5);
}

// Both fail their first test, so progress is equal. The player was looked at first and bandit is
// still named, so the order of the scan does not settle this tie.
TEST_F(Recording, OfTwoThatGotAsFarAPedIsNamedBeforeThePlayer) {
    world.player.handle = 0x200;
    why.ped(0x200);
    why.test("`combat_sees` lacks the player", false, 0, 0);
    why.ped(handle("bandit"));
    why.test("`combat_sees` lacks the player", false, 0, 0);
    EXPECT_EQ(only().subject, "bandit");
}

TEST_F(Recording, AValueAnotherBlockDecidesIsNamedApartFromTheStop) {
    // The name in square brackets is a mark for the recorder: it is cut from the printed stop and
    // kept in `follows`.
    why.test("no taunt ready [tauntReady]", false, 0, 0);
    const sim::BlockVerdict& v = only();
    EXPECT_EQ(v.stop, "no taunt ready");
    EXPECT_EQ(v.follows, "tauntReady");
}

// The tests every attempt made, each way in its asking order: the gate, then the tests of
// each ped or pair (a pair after its companion's), a test first made late in its place.
TEST_F(Recording, CollectsEveryTestInAskingOrderAndWhichValuesVaried) {
    why.collectTests();
    why.test("gate", true, 0, 0);
    why.ped(handle("dutch"));
    why.test("not a companion", true, 0, 0);
    why.pair(handle("dutch"), handle("bandit"));
    why.test("draw {} < {}", false, 42, 50);
    why.pair(handle("dutch"), handle("drifter"));
    // First asked by the second pair, after the first pair's draw, yet listed before the draw,
    // because this pair asks it on the way there.
    why.test("alive", true, 0, 0);
    // The same text as the first pair's draw, so both share one entry. The first number went from
    // 42 to 47 and is marked as varied; the second was 50 both times and keeps its value.
    why.test("draw {} < {}", false, 47, 50);
    why.path("LATER*");
    why.test("rest until game timer {u}", false, 900, 0);
    why.finish();
    const std::vector<sim::TestSeen> tests = why.testsSeen();
    std::vector<std::string> order;
    for (const sim::TestSeen& t : tests) order.push_back(t.path + "|" + t.stop);
    EXPECT_EQ(order, (std::vector<std::string>{"|gate", "|not a companion", "|alive", "|draw {} < {}",
                                               "LATER*|rest until game timer {u}"}));
    const sim::TestSeen& draw = tests[3];
    EXPECT_TRUE(draw.varied[0]);
    EXPECT_FALSE(draw.varied[1]);
    EXPECT_EQ(draw.values[1], 50);
}

TEST(MergeTestsSeen, PutsATestNewInALaterRunAfterTheOneMadeBeforeItAndKeepsBlocksInOrder) {
    std::vector<sim::TestSeen> into = {{7, "", "a", {}, {}}, {7, "", "c", {1, 0}, {}}};
    // "b" is new and goes after "a", the test made before it in the later run, and block 3 goes
    // ahead of block 7. "c" had 1 in one run and 2 in the other, so its first value counts as
    // varied although neither run marked it.
    sim::mergeTestsSeen(into, {{3, "", "first", {}, {}}, {7, "", "a", {}, {}}, {7, "", "b", {}, {}},
                               {7, "", "c", {2, 0}, {}}});
    std::vector<std::string> order;
    for (const sim::TestSeen& t : into) order.push_back(std::to_string(t.block) + t.stop);
    EXPECT_EQ(order, (std::vector<std::string>{"3first", "7a", "7b", "7c"}));
    EXPECT_TRUE(into.back().varied[0]);
}

TEST(FormatStop, FillsNumbersClocksAndHashes) {
    const double values[2] = {-1.0, 4.5};
    // {u} reads the number as an unsigned 32-bit clock, so -1 prints as 2^32 - 1 = 4294967295,
    // while {} prints it as it is.
    EXPECT_EQ(sim::formatStop("rest until tick count {u}, speed {} m/s", values), "rest until tick count 4294967295, speed 4.5 m/s");
    // A double holds every 32-bit integer exactly, so a hash survives the trip. {x} prints it in
    // hex unless the table passed in has a name for it.
    const double group[2] = {static_cast<double>(0xCB2DC17Au), 0};
    EXPECT_EQ(sim::formatStop("of group {x}", group), "of group 0xCB2DC17A");
    const std::map<uint32_t, std::string> names = {{0xCB2DC17Au, "REL_BOUNTY_HUNTER"}};
    EXPECT_EQ(sim::formatStop("of `group` {x} [groupFoe]", group, &names), "of `group` REL_BOUNTY_HUNTER");
    const double none[2] = {};
    EXPECT_EQ(sim::formatStop("speech playing", none), "speech playing");
}

}  // namespace
