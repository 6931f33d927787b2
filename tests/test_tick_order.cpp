// The tick's blocks run in their fixed order: each block's first question to the game
// comes after the one of the block before it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/sim_support.h"

namespace {

using Args = std::vector<uint64_t>;

struct Marker {
    const char* block;
    uint64_t hash;
    std::function<bool(const Args&)> matches;
};

bool any(const Args&) { return true; }

TEST(TickOrder, BlocksAskTheGameInTheirFixedOrder) {
    const sim::RunResult result = simtest::run(R"({"name": "t", "duration_ms": 100,
        "player": {"weapons": {"0": "weapon_revolver_cattleman"}},
        "peds": [{"id": "townsman", "pos": [5, 0, 0]}]})", true);
    ASSERT_TRUE(result.error.empty()) << result.error;
    const std::vector<Marker> markers = {
        {"1 snapshot", 0x3A87E44BB9A01D54, any},
        {"2 census", 0x7DBDD04862D95F04, any},
        {"3 blizzard spur", 0xF3A21BCD95725A4A, [](const Args& a) { return a[0] == 2 && a[1] == 0x5AA007D7; }},
        {"10 psyching in cover", 0xF3A21BCD95725A4A, [](const Args& a) { return a[0] == 0 && a[1] == 0xF84FA74F; }},
        {"13 clothing", 0x1CEA6BFDF248E5D9, any},
        {"14 shelf", 0xB0760331C7AA4155, [](const Args& a) { return a[1] == 631; }},
        {"15 looting", 0xB0760331C7AA4155, [](const Args& a) { return a[1] == 445; }},
        {"17 wagon spur", 0xF3A21BCD95725A4A, [](const Args& a) { return a[1] == 0xE99D2B05; }},
        {"18 missed shot", 0x30E7C16B12DA8211, any},
        {"19 fight tracker", 0xA6817C110B830EAD, any},
    };
    const uint64_t tickUnderTest = 2;
    size_t previous = 0;
    const char* previousBlock = "start of the tick";
    for (const Marker& marker : markers) {
        size_t position = SIZE_MAX;
        for (size_t i = 0; i < result.trace.size(); ++i) {
            const sim::NativeCallRecord& call = result.trace[i];
            if (call.tick == tickUnderTest && call.hash == marker.hash && marker.matches(call.args)) {
                position = i;
                break;
            }
        }
        ASSERT_NE(position, SIZE_MAX) << "block " << marker.block << " asked nothing in tick " << tickUnderTest;
        EXPECT_GT(position, previous) << "block " << marker.block << " ran before " << previousBlock;
        previous = position;
        previousBlock = marker.block;
    }
}

}  // namespace
