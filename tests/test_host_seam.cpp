// The stand-in's native registry and the plug-in's defences against a host that misbehaves.
#include <gtest/gtest.h>

#include <string>

#include "core/shared_state.h"
#include "emulator/stand_in.h"
#include "host/natives.h"
#include "host/platform.h"
#include "core/speech.h"
#include "tests/sim_support.h"

namespace {

// Checks the simulated game that the other tests lean on, and how the plug-in copes when that game
// misbehaves. Some tests hold a DirectHost and call natives themselves, either through the
// wrappers or by the raw sequence of nativeInit, one nativePush64 per argument and nativeCall.
// Others run a whole scenario and read its error, frame count and list of host calls. A refused
// call does not throw: it leaves a text in the host's error, which is why tests search that text
// or require it to be empty.
TEST(NativeRegistry, RefusesAnUnknownHashNamingIt) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000})");
    nativeInit(0x1234567890ABCDEF);
    // A refused call still hands back a result pointer, so the refusal can be seen only in the
    // error text.
    EXPECT_NE(nativeCall(), nullptr);
    EXPECT_NE(direct.host.error().find("unknown native 0x1234567890ABCDEF"), std::string::npos) << direct.host.error();
}

TEST(NativeRegistry, RefusesAWrongArgumentCountNamingTheNative) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000})");
    nativeInit(hashOf("IS_PED_DEAD_OR_DYING"));  // dead or dying takes the ped and 1
    // One argument is pushed where the native takes two; the count is checked when the call is
    // made.
    nativePush64(5);
    nativeCall();
    const std::string expected =
        sim::hexText(hashOf("IS_PED_DEAD_OR_DYING")) + " (IS_PED_DEAD_OR_DYING) called with 1 arguments, it takes 2";
    EXPECT_NE(direct.host.error().find(expected), std::string::npos) << direct.host.error();
}

TEST(NativeRegistry, ArgumentsTravelInTheLowHalf) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000,
        "peds": [{"id": "a", "pos": [3, 4, 12]}, {"id": "b", "pos": [0, 0, 0]}]})");
    const Vec3 a = entityCoords(direct.host.world().handleOf("a"));
    EXPECT_EQ(a.x, 3.0f);
    EXPECT_EQ(a.z, 12.0f);
    // The coordinates are passed back to the game as arguments, so 5 and 13 come out only if each
    // float arrives intact in its pushed word.
    EXPECT_FLOAT_EQ(distance2d(a, Vec3{}), 5.0f);
    EXPECT_FLOAT_EQ(distance3d(a, Vec3{}), 13.0f);
    EXPECT_TRUE(direct.host.error().empty()) << direct.host.error();
}

TEST(NativeRegistry, UnknownNativeFailsTheScenarioRunWithItsHash) {
    const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": 1000,
        "faults": {"unknown_natives": [)" + simtest::quotedHash(hashOf("GET_GAME_TIMER")) + "]}}");
    const std::string expected = "unknown native " + sim::hexText(hashOf("GET_GAME_TIMER")) + " (GET_GAME_TIMER)";
    EXPECT_NE(result.error.find(expected), std::string::npos) << result.error;
}

// Null result pointers, a null global and a ped count outside the array's bounds must
// neither crash the game nor make a scan read past the list.
TEST(HostFaults, PlugInSurvivesNullResultsAndWildPedCounts) {
    // Kept as text because each count is spliced into the JSON as a bare number. The list holds a
    // single ped, so the non-zero counts are all untrue.
    for (const char* pedCount : {"5000", "-7", "1024", "0"}) {
        const std::string json = std::string(R"({"name": "t", "duration_ms": 3000,
            "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}},
            "peds": [{"id": "foe", "pos": [8, 0, 0], "combat_with": ["player"], "shooting": true}],
            "faults": {"null_global": true, "ped_count": )") + pedCount + R"(, "null_results": [)" +
            simtest::quotedHash(hashOf("GET_ENTITY_COORDS")) + ", " + simtest::quotedHash(hashOf("PLAYER_PED_ID")) +
            ", " + simtest::quotedHash(hashOf("GET_GAME_TIMER")) + ", " +
            simtest::quotedHash(hashOf("GET_DISTANCE_BETWEEN_COORDS")) + ", " +
            simtest::quotedHash(hashOf("GET_PED_RELATIONSHIP_GROUP_HASH")) + "]}}";
        const sim::RunResult result = simtest::run(json);
        EXPECT_TRUE(result.error.empty()) << "ped count " << pedCount << ": " << result.error;
        // 3000 ms at sixty frames a second is 180 frames: the script must still be running at the
        // end and not have stopped at the first bad answer.
        EXPECT_GE(result.frames, 180u) << "ped count " << pedCount;
    }
}

TEST(ScriptLoop, EveryTickEndsInOneWaitOfZero) {
    const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": 10000})");
    ASSERT_TRUE(result.error.empty()) << result.error;
    int waits = 0;
    // One entry can stand for several calls, so the repeats are added up instead of counting
    // entries.
    for (const sim::HostCall& call : result.hostCalls) {
        if (call.function != "scriptWait") continue;
        // For scriptWait the value is the length asked for. No line waits inside a tick in this
        // empty scenario, so each wait is the closing one of 0 ms.
        EXPECT_EQ(call.value, 0u);
        waits += static_cast<int>(call.repeats);
    }
    // One resume per frame, each ended by the tick's own wait.
    EXPECT_EQ(static_cast<uint64_t>(waits), result.frames);
    EXPECT_EQ(result.ticks, result.frames);
}

TEST(ScriptLoop, RegistersOnLoadAndUnregistersTheSameModuleOnUnload) {
    const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": 100})");
    ASSERT_TRUE(result.error.empty()) << result.error;
    // With two entries at least, the first and the last are different calls and the comparisons
    // below mean something.
    ASSERT_GE(result.hostCalls.size(), 2u);
    EXPECT_EQ(result.hostCalls.front().function, "scriptRegister");
    EXPECT_EQ(result.hostCalls.back().function, "scriptUnregister");
    // For these two calls the value is the module, so what is unregistered must be what was
    // registered.
    EXPECT_EQ(result.hostCalls.front().value, result.hostCalls.back().value);
}

}  // namespace

namespace {

TEST(StandInPlatform, RuntimeRandIsTheMicrosoftSequenceAndTheTickCountIsSimulated) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000, "clock": {"tick_count_start": 123456}})");
    // The Microsoft runtime from its default seed: the numbers a player's game would draw.
    for (int32_t expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(runtimeRand(), expected);
    // Drawing random numbers takes no simulated time; the count moves only with the next frame,
    // which here lasts 17 ms.
    EXPECT_EQ(systemTickCount(), 123456u);
    direct.nextFrame();
    EXPECT_EQ(systemTickCount(), 123456u + 17u);
}

TEST(StandInPlatform, PinnedRuntimeRandValuesComeFirst) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000, "crt_rand": {"queue": [25, 32767]}})");
    EXPECT_EQ(runtimeRand(), 25);
    EXPECT_EQ(runtimeRand(), 32767);
    // The sequence starts at its first number once the queue is empty, so pinned values use up
    // none of it.
    EXPECT_EQ(runtimeRand(), 41);
}

TEST(StandInPlatform, GameRandomCanBePinned) {
    struct Case {
        const char* setting;
        int32_t lowRange;   // answer for (0, 100)
        int32_t highRange;  // answer for (15000, 45000)
    };
    // The upper bound is exclusive, so "high" gives 99 and 44999. A fixed 66 fits the first range
    // but lies below the second and is raised to its lower bound, 15000.
    for (const Case& c : {Case{R"({"mode": "low"})", 0, 15000}, Case{R"({"mode": "high"})", 99, 44999},
                          Case{R"({"mode": "fixed", "value": 66})", 66, 15000}}) {
        simtest::DirectHost direct(std::string(R"({"name": "t", "duration_ms": 1000, "game_random": )") + c.setting + "}");
        EXPECT_EQ(gameRandomInt(0, 100), c.lowRange) << c.setting;
        EXPECT_EQ(gameRandomInt(15000, 45000), c.highRange) << c.setting;
    }
    simtest::DirectHost seeded(R"({"name": "t", "duration_ms": 1000, "game_random": {"queue": [49, 50]}})");
    EXPECT_EQ(gameRandomInt(0, 100), 49);
    EXPECT_EQ(gameRandomInt(0, 100), 50);
    // With the two queued answers used up, draws come from the generator and must stay within 0 to
    // 99.
    for (int i = 0; i < 200; ++i) {
        const int32_t v = gameRandomInt(0, 100);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 100);
    }
}

TEST(StandInSpeech, ThePlayerIsSpeakingFromTheNextFrameForTheSpeechTime) {
    // With 100 ms frames and 500 ms of speech, the first request at 0 is heard from 100, and the
    // second, made at 100, lasts until 600.
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 10000, "frame_ms": [100], "speech_ms": 500})");
    tick.playerPed = playerPedId();
    tick.voiceName = "arthur";
    speak(registry::said(registry::block("post_fight"), "WON_FIGHT"));
    EXPECT_FALSE(isAmbientSpeechPlaying(tick.playerPed)) << "not in the frame of the request";
    EXPECT_FALSE(direct.host.speech()[0].alreadySpeaking);
    direct.nextFrame();
    EXPECT_TRUE(isAmbientSpeechPlaying(tick.playerPed));
    EXPECT_TRUE(isAnySpeechPlaying(tick.playerPed));
    speak(registry::said(registry::block("post_fight"), "WON_FIGHT"));
    EXPECT_TRUE(direct.host.speech()[1].alreadySpeaking);
    // Four frames lead from 100 to 500, where the first speech alone would have ended.
    for (int i = 0; i < 4; ++i) direct.nextFrame();  // +500 ms after the first request
    EXPECT_TRUE(isAmbientSpeechPlaying(tick.playerPed)) << "the second request still plays";
    // At 600 the second request has had its 500 ms as well, and the player falls silent.
    direct.nextFrame();
    EXPECT_FALSE(isAmbientSpeechPlaying(tick.playerPed));
    EXPECT_FALSE(isAmbientSpeechPlaying(tick.playerPed + 4)) << "only the player speaks";
}

}  // namespace
