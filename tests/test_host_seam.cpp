// The stand-in's native registry and the plug-in's defences against a host that misbehaves.
#include <gtest/gtest.h>

#include <string>

#include "core/shared_state.h"
#include "emulator/stand_in.h"
#include "host/natives.h"
#include "tests/sim_support.h"

namespace {

TEST(NativeRegistry, RefusesAnUnknownHashNamingIt) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000})");
    nativeInit(0x1234567890ABCDEF);
    EXPECT_NE(nativeCall(), nullptr);
    EXPECT_NE(direct.host.error().find("unknown native 0x1234567890ABCDEF"), std::string::npos) << direct.host.error();
}

TEST(NativeRegistry, RefusesAWrongArgumentCountNamingTheNative) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000})");
    nativeInit(0x3317DEDB88C95038);  // dead or dying takes the ped and 1
    nativePush64(5);
    nativeCall();
    EXPECT_NE(direct.host.error().find("0x3317DEDB88C95038 (IS_PED_DEAD_OR_DYING) called with 1 arguments, it takes 2"),
              std::string::npos)
        << direct.host.error();
}

TEST(NativeRegistry, ArgumentsTravelInTheLowHalf) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000,
        "peds": [{"id": "a", "pos": [3, 4, 12]}, {"id": "b", "pos": [0, 0, 0]}]})");
    const Vec3 a = entityCoords(direct.host.world().handleOf("a"));
    EXPECT_EQ(a.x, 3.0f);
    EXPECT_EQ(a.z, 12.0f);
    EXPECT_FLOAT_EQ(distance2d(a, Vec3{}), 5.0f);
    EXPECT_FLOAT_EQ(distance3d(a, Vec3{}), 13.0f);
    EXPECT_TRUE(direct.host.error().empty()) << direct.host.error();
}

TEST(NativeRegistry, UnknownNativeFailsTheScenarioRunWithItsHash) {
    const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": 1000,
        "faults": {"unknown_natives": ["0x4F67E8ECA7D3F667"]}})");
    EXPECT_NE(result.error.find("unknown native 0x4F67E8ECA7D3F667 (GET_GAME_TIMER)"), std::string::npos) << result.error;
}

// Null result pointers, a null global and a ped count outside the array's bounds must
// neither crash the game nor make a scan read past the list.
TEST(HostFaults, PlugInSurvivesNullResultsAndWildPedCounts) {
    for (const char* pedCount : {"5000", "-7", "1024", "0"}) {
        const std::string json = std::string(R"({"name": "t", "duration_ms": 3000,
            "player": {"in_combat": true, "weapons": {"0": "weapon_revolver_cattleman"}},
            "peds": [{"id": "foe", "pos": [8, 0, 0], "combat_with": ["player"], "shooting": true}],
            "faults": {"null_global": true, "ped_count": )") + pedCount + R"(,
              "null_results": ["0xA86D5F069399F44D", "0x096275889B8E0EE0", "0x4F67E8ECA7D3F667",
                               "0x0BE7F4E3CDBAFB28", "0x7DBDD04862D95F04"]}})";
        const sim::RunResult result = simtest::run(json);
        EXPECT_TRUE(result.error.empty()) << "ped count " << pedCount << ": " << result.error;
        EXPECT_GE(result.frames, 180u) << "ped count " << pedCount;
    }
}

TEST(ScriptLoop, EveryTickEndsInOneWaitOfZero) {
    const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": 10000})");
    ASSERT_TRUE(result.error.empty()) << result.error;
    int waits = 0;
    for (const sim::HostCall& call : result.hostCalls) {
        if (call.function != "scriptWait") continue;
        EXPECT_EQ(call.value, 0u);
        ++waits;
    }
    // One resume per frame, each ended by the tick's own wait.
    EXPECT_EQ(static_cast<uint64_t>(waits), result.frames);
    EXPECT_EQ(result.ticks, result.frames);
}

TEST(ScriptLoop, RegistersOnLoadAndUnregistersTheSameModuleOnUnload) {
    const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": 100})");
    ASSERT_TRUE(result.error.empty()) << result.error;
    ASSERT_GE(result.hostCalls.size(), 2u);
    EXPECT_EQ(result.hostCalls.front().function, "scriptRegister");
    EXPECT_EQ(result.hostCalls.back().function, "scriptUnregister");
    EXPECT_EQ(result.hostCalls.front().value, result.hostCalls.back().value);
}

}  // namespace
