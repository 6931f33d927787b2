// The frame cache in the native call path: which answers it keeps, what forgets them, and
// that a full table only costs calls, never an answer.
#include <gtest/gtest.h>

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

constexpr uint64_t kHumanQuery = 0xB980061DA992779D;
constexpr uint64_t kDistanceQuery = 0x0BE7F4E3CDBAFB28;
constexpr uint64_t kRandomQuery = 0xD53343AA4FB7DD28;
constexpr uint64_t kModelQuery = 0xDA76A9F39210D365;
constexpr uint64_t kWeaponQuery = 0x3A87E44BB9A01D54;
constexpr uint64_t kAimQuery = 0xA6817C110B830EAD;
constexpr uint64_t kImpactQuery = 0x6C4D0409BA1A2BC2;
constexpr uint64_t kDamagedQuery = 0x16C8D205DD5A2E90;
constexpr uint64_t kSpeakingQuery = 0x9072C8B49907BFAD;
constexpr uint64_t kCoordsQuery = 0xA86D5F069399F44D;
constexpr uint64_t kScriptLoadedQuery = 0xE97BD36574F8B0A6;

// A world of one ped, "a", with every native call traced.
struct CacheWorld {
    explicit CacheWorld(const std::string& extra = "")
        : direct(R"({"name": "cache", "duration_ms": 60000, "frame_ms": [100],
                     "player": {"damaged_non_animal": true, "aim_target": "a", "weapons": {"0": 7}},
                     "peds": [{"id": "a", "pos": [3, 4, 0], "impact": [1, 2, 3]}])" +
                 extra + "}") {
        if (!DRAWL_FRAME_CACHE) return;
        direct.host.setTracing(true);
        tick.playerPed = playerPedId();
        tick.voiceName = "arthur";
    }
    Ped ped() { return direct.host.world().handleOf("a"); }
    sim::SimPed& simPed() { return *direct.host.world().pedByHandle(ped()); }
    // How often the game was asked `hash` since the world began.
    int asked(uint64_t hash) const {
        int count = 0;
        for (const sim::NativeCallRecord& call : direct.host.trace()) count += call.hash == hash;
        return count;
    }
    simtest::DirectHost direct;
};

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

    waitForGame(0);
    EXPECT_FALSE(isPedHuman(world.ped())) << "the wait forgets";
    EXPECT_EQ(world.asked(kHumanQuery), 3);
    EXPECT_TRUE(world.direct.host.error().empty()) << world.direct.host.error();
}

TEST(FrameCache, AWaitOfAnyLengthForgets) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world(R"(, "clock": {"game_timer_start": 2147483000})");
    const int32_t before = gameTimer();
    EXPECT_EQ(gameTimer(), before);
    waitForGame(1000);
    EXPECT_EQ(elapsedMs(gameTimer(), before), 1000);
}

TEST(FrameCache, TheSpeechRequestForgetsEveryAnswer) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world(R"(, "speech_starts": "at_request")");
    EXPECT_FALSE(isAmbientSpeechPlaying(tick.playerPed));
    EXPECT_TRUE(isPedHuman(world.ped()));
    speak(registry::said(registry::block("post_fight"), "WON_FIGHT"));
    EXPECT_TRUE(isAmbientSpeechPlaying(tick.playerPed)) << "asked again after the request";
    EXPECT_TRUE(isPedHuman(world.ped()));
    EXPECT_EQ(world.asked(kSpeakingQuery), 2);
    EXPECT_EQ(world.asked(kHumanQuery), 2);
}

TEST(FrameCache, ClearingTheDamageRecordForgetsOnlyTheDamageAnswers) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world;
    const Ped player = tick.playerPed;
    EXPECT_TRUE(hasPlayerDamagedNonAnimalPed(player));
    EXPECT_TRUE(hasPlayerDamagedNonAnimalPed(player));
    EXPECT_TRUE(isPedHuman(world.ped()));
    EXPECT_EQ(world.asked(kDamagedQuery), 1);

    clearPlayerHasDamagedNonAnimalPed(player);
    EXPECT_FALSE(hasPlayerDamagedNonAnimalPed(player)) << "the record was cleared";
    EXPECT_TRUE(isPedHuman(world.ped()));
    EXPECT_EQ(world.asked(kDamagedQuery), 2);
    EXPECT_EQ(world.asked(kHumanQuery), 1) << "other answers stand";
    EXPECT_FALSE(hasPlayerDamagedNonAnimalPed(player));
    EXPECT_EQ(world.asked(kDamagedQuery), 2);
}

TEST(FrameCache, RandomPointerAndEffectCallsAreAskedEveryTime) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world;
    const Ped ped = world.ped();
    for (int i = 0; i < 2; ++i) {
        gameRandomInt(0, 100);
        entityModel(ped);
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
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 unknown{nan, nan, nan};
    EXPECT_TRUE(std::isnan(distance3d(Vec3{}, unknown)));
    EXPECT_TRUE(std::isnan(distance3d(Vec3{}, unknown)));
    EXPECT_EQ(world.asked(kDistanceQuery), 1);
    EXPECT_EQ(distance3d(Vec3{}, Vec3{-0.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_EQ(distance3d(Vec3{}, Vec3{0.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_EQ(world.asked(kDistanceQuery), 3);
    EXPECT_FLOAT_EQ(distance2d(Vec3{}, Vec3{3, 4, 12}), 5.0f) << "2D and 3D are different questions";
    EXPECT_FLOAT_EQ(distance3d(Vec3{}, Vec3{3, 4, 12}), 13.0f);
}

// A text's address fills the whole word; only the first two arguments have room for that,
// and a key with a wide word further on is never kept.
TEST(FrameCache, AWideArgumentIsKeptOnlyAmongTheFirstTwo) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world(R"(, "world": {"utopia1_loaded": true})");
    EXPECT_TRUE(hasScriptLoaded("utopia1"));
    EXPECT_TRUE(hasScriptLoaded("utopia1"));
    EXPECT_EQ(world.asked(kScriptLoadedQuery), 1);

    const uint64_t wideThird[] = {1, 2, uint64_t{1} << 32};
    bool kept = true;
    EXPECT_EQ(frame_cache::seek({kHumanQuery, wideThird, 3, frame_cache::AnswerGroup::world}, kept), nullptr);
    EXPECT_FALSE(kept);
    const uint64_t wideSecond[] = {1, uint64_t{1} << 32, 2};
    EXPECT_NE(frame_cache::seek({kHumanQuery, wideSecond, 3, frame_cache::AnswerGroup::world}, kept), nullptr);
    EXPECT_FALSE(kept) << "not asked yet";
}

TEST(FrameCache, ANullResultIsKeptAsZero) {
    SKIP_WITHOUT_CACHE();
    CacheWorld world(R"(, "faults": {"null_results": ["0xA86D5F069399F44D"]})");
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
    world.direct.host.setTracing(false);
    constexpr int32_t kQuestions = 40000;
    const Ped ped = world.ped();
    for (int32_t i = 0; i < kQuestions; ++i) {
        EXPECT_EQ(isPedHuman(ped + 4 * i), i == 0) << "ped handle " << ped + 4 * i;
    }
    world.direct.host.setTracing(true);
    world.simPed().human = false;
    EXPECT_TRUE(isPedHuman(ped)) << "kept before the table filled";
    EXPECT_FALSE(isPedHuman(ped + 4 * kQuestions)) << "asked afresh";
    EXPECT_FALSE(isPedHuman(ped + 4 * kQuestions));
    EXPECT_EQ(world.asked(kHumanQuery), 2) << "nothing kept once full";

    waitForGame(0);
    EXPECT_FALSE(isPedHuman(ped));
    EXPECT_FALSE(isPedHuman(ped));
    EXPECT_EQ(world.asked(kHumanQuery), 3) << "the wait empties the table";
}

}  // namespace
