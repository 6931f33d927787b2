// The frame cache in the native call path: which answers it keeps, what forgets them, and
// that a full table only costs calls, never an answer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/shared_state.h"
#include "core/speech.h"
#include "core/timing.h"
#include "host/frame_cache.h"
#include "host/natives.h"
#include "tests/sim_support.h"

namespace {

// Asks the plug-in's native wrappers questions about a simulated game and counts in the game's
// call trace how many of them got through, so a kept answer shows as a count that stands still. A
// test typically asks, changes the simulated world or clears, speaks or waits, then asks again and
// compares both the answer and the count. Counts run from the start of a CacheWorld and are never
// reset, so each expected number includes the calls before it. Each test skips itself when the
// cache is not built in.
constexpr uint64_t kHumanQuery = hashOf("IS_PED_HUMAN");
constexpr uint64_t kDistanceQuery = hashOf("GET_DISTANCE_BETWEEN_COORDS");
constexpr uint64_t kRandomQuery = hashOf("GET_RANDOM_INT_IN_RANGE");
constexpr uint64_t kModelQuery = hashOf("GET_ENTITY_MODEL");
constexpr uint64_t kWeaponQuery = hashOf("GET_CURRENT_PED_WEAPON");
constexpr uint64_t kAimQuery = hashOf("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT");
constexpr uint64_t kImpactQuery = hashOf("GET_PED_LAST_WEAPON_IMPACT_COORD");
constexpr uint64_t kDamagedQuery = hashOf("HAS_PLAYER_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED");
constexpr uint64_t kSpeakingQuery = hashOf("IS_AMBIENT_SPEECH_PLAYING");
constexpr uint64_t kCoordsQuery = hashOf("GET_ENTITY_COORDS");
constexpr uint64_t kScriptLoadedQuery = hashOf("HAS_SCRIPT_LOADED");

// A world of one ped, "a", with every native call traced.
struct CacheWorld {
    // The extra text is spliced in after the peds array and before the closing brace, so it has to
    // begin with a comma and hold whole JSON members.
    explicit CacheWorld(const std::string& extra = "")
        : direct(R"({"name": "cache", "duration_ms": 60000, "frame_ms": [100],
                     "player": {"damaged_non_animal": true, "aim_target": "a", "weapons": {"0": 7}},
                     "peds": [{"id": "a", "pos": [3, 4, 0], "impact": [1, 2, 3]}])" +
                 extra + "}") {
        if (!DRAWL_FRAME_CACHE) return;
        direct.host.setTracing(true);
        // The shared tick outlives this struct, so every world sets its own player handle over
        // what the last one left there.
        tick.playerPed = playerPedId();
        tick.voiceName = "arthur";
    }
    Ped ped() { return direct.host.world().handleOf("a"); }
    // A live reference into the simulated world: writing through it changes what the game would
    // answer next without telling the cache.
    sim::SimPed& simPed() { return *direct.host.world().pedByHandle(ped()); }
    // How often the game was asked `hash` since the world began.
    int asked(uint64_t hash) const {
        // Each comparison adds 0 or 1. Calls made while tracing is off leave no record and so are
        // not counted.
        int count = 0;
        for (const sim::NativeCallRecord& call : direct.host.trace()) count += call.hash == hash;
        return count;
    }
    simtest::DirectHost direct;
};

// GTEST_SKIP returns from the function it stands in, so this must be used directly in a test body;
// in a helper it would only leave the helper.
#define SKIP_WITHOUT_CACHE() \
    if (!DRAWL_FRAME_CACHE) GTEST_SKIP() << "built without the frame cache"

TEST(FrameCache, AReadingIsAskedOnceUntilTheNextWait) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world;
    EXPECT_TRUE(isPedHuman(world.ped()));
    world.simPed().human = false;  // the game cannot move within a frame; the answer stands
    EXPECT_TRUE(isPedHuman(world.ped()));
    EXPECT_EQ(world.asked(kHumanQuery), 1);
    EXPECT_FALSE(isPedHuman(world.ped() + 4)) << "another ped is another question";
    EXPECT_EQ(world.asked(kHumanQuery), 2);

    // Even a wait of 0 ms ends the frame's answers, and only now does the change made to the ped
    // above become visible.
    waitForGame(0);
    EXPECT_FALSE(isPedHuman(world.ped())) << "the wait forgets";
    EXPECT_EQ(world.asked(kHumanQuery), 3);
    EXPECT_TRUE(world.direct.host.error().empty()) << world.direct.host.error();
}

TEST(FrameCache, AWaitOfAnyLengthForgets) {
    SKIP_WITHOUT_CACHE();
    // The clock starts 647 ms below the int32 maximum of 2147483647, so the 1000 ms wait takes the
    // timer past the wrap. The difference must still come out as 1000, while a kept reading would
    // give 0.
    CacheWorld world(R"(, "clock": {"game_timer_start": 2147483000})");
    const int32_t before = gameTimer();
    EXPECT_EQ(gameTimer(), before);
    waitForGame(1000);
    EXPECT_EQ(elapsedMs(gameTimer(), before), 1000);
}

TEST(FrameCache, TheSpeechRequestForgetsEveryAnswer) {
    SKIP_WITHOUT_CACHE();
    // With this setting the player counts as speaking within the frame of the request. By default
    // speech starts a frame later, and a stale "no" could not be told from a fresh one.
    CacheWorld world(R"(, "speech_starts": "at_request")");
    EXPECT_FALSE(isAmbientSpeechPlaying(tick.playerPed));
    EXPECT_TRUE(isPedHuman(world.ped()));
    speak(registry::said(registry::block("post_fight"), "WON_FIGHT"));
    EXPECT_TRUE(isAmbientSpeechPlaying(tick.playerPed)) << "asked again after the request";
    EXPECT_TRUE(isPedHuman(world.ped()));
    // Two calls for the human question too, though its answer never changed: the request drops
    // answers that have nothing to do with speech.
    EXPECT_EQ(world.asked(kSpeakingQuery), 2);
    EXPECT_EQ(world.asked(kHumanQuery), 2);
}

// Each kind of slot the cache has: a function without arguments, a short key, a triple, a
// long key.
struct KeptQuestion {
    // Used only in failure messages, to tell which kind of slot broke.
    const char* slot;
    uint64_t hash;
    // Lambdas without captures convert to this plain function pointer. Questions that need no ped
    // ignore the argument, and the answers are dropped because only the number of calls matters.
    void (*ask)(Ped ped);
};
const KeptQuestion kEveryKindOfSlot[] = {
    {"no arguments", hashOf("_MONEY_GET_CASH_BALANCE"), [](Ped) { cashBalance(); }},
    {"a short key", kHumanQuery, [](Ped ped) { isPedHuman(ped); }},
    {"a triple", kCoordsQuery, [](Ped ped) { entityCoords(ped); }},
    {"a long key", kDistanceQuery, [](Ped) { distance3d(Vec3{}, Vec3{1, 2, 3}); }},
};

TEST(FrameCache, EveryKindOfSlotIsForgottenByTheWaitAndTheSpeechRequestAlone) {
    SKIP_WITHOUT_CACHE();
    for (const KeptQuestion& question : kEveryKindOfSlot) {
        // A new world per question starts with an empty trace, so the counts 1, 2 and 3 hold for
        // every slot kind alike.
        CacheWorld world;
        question.ask(world.ped());
        question.ask(world.ped());
        clearPlayerHasDamagedNonAnimalPed(tick.playerPed);
        question.ask(world.ped());
        // One call for three asks: the second was answered from the cache, and so was the third,
        // after the damage record was cleared.
        EXPECT_EQ(world.asked(question.hash), 1) << question.slot << ": clearing the damage record keeps it";
        speak(registry::said(registry::block("post_fight"), "WON_FIGHT"));
        question.ask(world.ped());
        EXPECT_EQ(world.asked(question.hash), 2) << question.slot << ": the speech request forgets it";
        waitForGame(0);
        question.ask(world.ped());
        // Asked twice after the wait but counted once, which shows that the emptied slot keeps
        // answers again.
        question.ask(world.ped());
        EXPECT_EQ(world.asked(question.hash), 3) << question.slot << ": the wait forgets it";
    }
}

TEST(FrameCache, ClearingTheDamageRecordForgetsOnlyTheDamageAnswers) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world;
    const Ped player = tick.playerPed;
    EXPECT_TRUE(hasPlayerDamagedNonAnimalPed(player));
    EXPECT_TRUE(hasPlayerDamagedNonAnimalPed(player));
    EXPECT_TRUE(isPedHuman(world.ped()));
    EXPECT_EQ(world.asked(kDamagedQuery), 1);

    // The scenario starts with the record set, so a kept answer would still say true on the next
    // line.
    clearPlayerHasDamagedNonAnimalPed(player);
    EXPECT_FALSE(hasPlayerDamagedNonAnimalPed(player)) << "the record was cleared";
    EXPECT_TRUE(isPedHuman(world.ped()));
    EXPECT_EQ(world.asked(kDamagedQuery), 2);
    EXPECT_EQ(world.asked(kHumanQuery), 1) << "other answers stand";
    // The fresh false is kept like any other answer, so the count stays at 2.
    EXPECT_FALSE(hasPlayerDamagedNonAnimalPed(player));
    EXPECT_EQ(world.asked(kDamagedQuery), 2);
}

TEST(FrameCache, RandomPointerAndEffectCallsAreAskedEveryTime) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world;
    const Ped ped = world.ped();
    // Both rounds run in the same frame with no wait between them, so a kept answer would leave a
    // count of 1 instead of 2.
    for (int i = 0; i < 2; ++i) {
        gameRandomInt(0, 100);
        entityModel(ped);
        // The cell and the target below start from 0 in each round. If a repeated call were
        // answered without reaching the game, nothing would be written through the pointer and the
        // 0 would show.
        int32_t cell = 0;
        currentPedWeapon(tick.playerPed, &cell, 0);
        EXPECT_EQ(cell, 7);
        Entity target = 0;
        entityPlayerIsFreeAimingAt(0, &target);
        EXPECT_EQ(target, ped);
        Vec3 impact{};
        pedLastWeaponImpactCoord(ped, impact);
        EXPECT_EQ(impact.z, 3.0f);
    }
    for (const uint64_t hash : {kRandomQuery, kModelQuery, kWeaponQuery, kAimQuery, kImpactQuery}) {
        EXPECT_EQ(world.asked(hash), 2) << std::hex << hash;
    }
    EXPECT_TRUE(isPedHuman(ped));
    entityModel(ped);
    EXPECT_TRUE(isPedHuman(ped));
    EXPECT_EQ(world.asked(kHumanQuery), 1) << "the shop scan's model call forgets nothing";
}

// Keys are the raw argument words: NaN matches itself, -0.0 is not 0.0.
TEST(FrameCache, ArgumentsMatchByTheirBits) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world;
    // NaN compares unequal to itself as a float, so a key compared by value would never match and
    // the second ask would reach the game again.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 unknown{nan, nan, nan};
    EXPECT_TRUE(std::isnan(distance3d(Vec3{}, unknown)));
    EXPECT_TRUE(std::isnan(distance3d(Vec3{}, unknown)));
    EXPECT_EQ(world.asked(kDistanceQuery), 1);
    EXPECT_EQ(distance3d(Vec3{}, Vec3{-0.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_EQ(distance3d(Vec3{}, Vec3{0.0f, 0.0f, 0.0f}), 0.0f);
    // One call for the two NaN asks, one for -0.0 and one for 0.0. The zeros compare equal as
    // floats but differ in the sign bit, so they are separate keys.
    EXPECT_EQ(world.asked(kDistanceQuery), 3);
    // The 2D distance leaves out z and gives 5 from 3 and 4; the 3D one gives the root of 9 + 16 +
    // 144, which is 13. A shared slot would answer 5 to both.
    EXPECT_FLOAT_EQ(distance2d(Vec3{}, Vec3{3, 4, 12}), 5.0f) << "2D and 3D are different questions";
    EXPECT_FLOAT_EQ(distance3d(Vec3{}, Vec3{3, 4, 12}), 13.0f);
}

// A game that answers yes to a text at any address, counting the questions.
struct TextAddresses {
    // Static because answerOf is given this type and not an object; the count therefore carries
    // over and has to be reset before use.
    static inline int asked = 0;
    // The key words are the low half, then the high half: 0x100001000 becomes 0x1000 and 1.
    static std::array<uint32_t, 2> words(uint64_t address) {
        return {static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32)};
    }
    static frame_cache::Answer<1> ask(uint64_t) {
        ++asked;
        return {1};
    }
};

// A text is kept by its whole address, high half and all.
TEST(FrameCache, ATextIsKeptByItsWholeAddress) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world(R"(, "world": {"utopia1_loaded": true})");
    EXPECT_TRUE(hasScriptLoaded("utopia1"));
    EXPECT_TRUE(hasScriptLoaded("utopia1"));
    EXPECT_EQ(world.asked(kScriptLoadedQuery), 1);

    // Has to be known at compile time, since the row is a template argument of answerOf.
    constexpr size_t kScriptLoadedRow = rowNamed("HAS_SCRIPT_LOADED");
    TextAddresses::asked = 0;
    // The shift binds tighter than the or, so high is 0x100001000.
    const uint64_t low = 0x1000, high = 0x1000 | uint64_t{1} << 32;  // the same low half
    for (int i = 0; i < 2; ++i) {
        frame_cache::answerOf<kScriptLoadedRow, TextAddresses>(low);
        frame_cache::answerOf<kScriptLoadedRow, TextAddresses>(high);
    }
    // Four asks over two addresses make two calls. A key of the low half alone would make it one.
    EXPECT_EQ(TextAddresses::asked, 2);
}

// The key is the row, whose result shape is fixed: the same arguments to another function
// are another question, and a triple is never answered with a single cell or the reverse.
TEST(FrameCache, AnotherFunctionOnTheSameArgumentsIsAnotherQuestion) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world;
    const Ped ped = world.ped();
    // Set before the first ask, so that the functions below give differing answers for the same
    // ped and a mixed-up slot shows as a wrong value as well as a wrong count.
    world.simPed().male = false;
    world.simPed().maxHealth = 150;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(isPedHuman(ped));
        EXPECT_FALSE(isPedMale(ped));
        EXPECT_EQ(entityCoords(ped).y, 4.0f);
        EXPECT_EQ(entityMaxHealth(ped), 150);
        EXPECT_FALSE(isPedDeadOrDying(ped));
    }
    for (const uint64_t hash : {kHumanQuery, hashOf("IS_PED_MALE"), kCoordsQuery, hashOf("GET_ENTITY_MAX_HEALTH"),
                                hashOf("IS_PED_DEAD_OR_DYING")}) {
        EXPECT_EQ(world.asked(hash), 1) << sim::nativeName(hash);
    }
}

TEST(FrameCache, ANullResultIsKeptAsZero) {
    SKIP_WITHOUT_CACHE();
    // The coordinates call returns a null pointer here, so the ped's real place at 3, 4, 0 must
    // not show. The zeros read instead are kept like a real answer, one call for three asks.
    CacheWorld world(R"(, "faults": {"null_results": [)" + simtest::quotedHash(kCoordsQuery) + "]}");
    for (int i = 0; i < 3; ++i) {
        const Vec3 p = entityCoords(world.ped());
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
    EXPECT_EQ(world.asked(kCoordsQuery), 1);
}

// More distinct questions than the table holds: the overflow goes straight to the game, and
// every answer is still the game's.
TEST(FrameCache, AFullTableSendsCallsStraightThrough) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world;
    // Tracing is off while the table fills, which spares 40000 records and leaves those calls out
    // of the counts below.
    world.direct.host.setTracing(false);
    constexpr int32_t kQuestions = 40000;
    static_assert(kQuestions > frame_cache::NarrowTable::kMostKept, "more questions than the table keeps");
    const Ped ped = world.ped();
    for (int32_t i = 0; i < kQuestions; ++i) {
        // Only the first handle names a human ped; the others name nobody and must get a no,
        // whether kept or asked.
        EXPECT_EQ(isPedHuman(ped + 4 * i), i == 0) << "ped handle " << ped + 4 * i;
    }
    world.direct.host.setTracing(true);
    world.simPed().human = false;
    EXPECT_TRUE(isPedHuman(ped)) << "kept before the table filled";
    // The loop ended at 39999, so this handle is new. With the table full both asks reach the game
    // and make up the whole count of 2.
    EXPECT_FALSE(isPedHuman(ped + 4 * kQuestions)) << "asked afresh";
    EXPECT_FALSE(isPedHuman(ped + 4 * kQuestions));
    EXPECT_EQ(world.asked(kHumanQuery), 2) << "nothing kept once full";

    waitForGame(0);
    EXPECT_FALSE(isPedHuman(ped));
    EXPECT_FALSE(isPedHuman(ped));
    // The first ask after the wait is the third traced call. The second is answered from the
    // table, which has room again.
    EXPECT_EQ(world.asked(kHumanQuery), 3) << "the wait empties the table";
}

}  // namespace
