// Wagon spur lines: the pause after the moving line, and the gate of the passes that stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "lines/wagon_spur.h"
#include "tests/sim_support.h"

namespace {

std::string world(uint32_t tickCountStart, const std::string& crtQueue = "[]") {
    return R"({"name": "wagon", "duration_ms": 1000, "clock": {"tick_count_start": )" +
           std::to_string(tickCountStart) + R"(}, "crt_rand": {"queue": )" + crtQueue + R"(},
        "player": {"vehicle": "wagon"}, "vehicles": [{"id": "wagon", "speed": 9.0}],
        "world": {"pressed": {"0": ["INPUT_VEH_DRAFT_ACCELERATE"]}}})";
}

TEST(WagonSpur, PauseIsWholeSecondsOfTheRuntimeDrawAddedAcrossTheWrap) {
    struct Case {
        int32_t rand;
        uint32_t deadline;
        uint32_t extended;
    };
    const Case cases[] = {
        {7, 1000, 8000},
        {10, 1000, 1000},        // 10 % 10: no pause
        {32767, 1000, 8000},     // the largest draw, 32767 % 10 = 7
        {9, 0xFFFFF000u, 0x00001328u},  // 0xFFFFF000 + 9000 wraps past 2^32
        {9, 0x7FFFF000u, 0x80001328u},  // and past 2^31
    };
    for (const Case& c : cases) {
        simtest::DirectHost direct(world(0, "[" + std::to_string(c.rand) + "]"));
        gates.wagonCooldown.deadline = static_cast<int32_t>(c.deadline);
        extendWagonDeadline();
        EXPECT_EQ(static_cast<uint32_t>(gates.wagonCooldown.deadline), c.extended) << "rand " << c.rand;
    }
}

TEST(WagonSpur, MovingLinePausesFromTheTickCountReadAtTheLine) {
    const uint32_t start = 0xFFFFF800u;  // after the hold, the pause runs across 2^32
    simtest::DirectHost direct(world(start, "[3]"));
    simtest::newTick();
    // A hold earlier in the tick (shop or looting) moves the clock on past the tick's start.
    direct.host.scriptWait(1000);
    const int32_t atLine = static_cast<int32_t>(direct.host.tickCount());
    ASSERT_GE(elapsedMs(atLine, tick.tickNow), 1000);
    ASSERT_GT(static_cast<uint32_t>(atLine), static_cast<uint32_t>(addMs(atLine, 3000)));
    gates.wagonCooldown = {};
    ::fight.inCombat = true;
    ::fight.fightSeconds = 10;
    wagonSpurLines();
    EXPECT_EQ(direct.host.speech().size(), 1u);
    EXPECT_TRUE(gates.wagonCooldown.set);
    EXPECT_EQ(gates.wagonCooldown.deadline, addMs(atLine, 3000));

    gates.wagonCooldown.expire(addMs(atLine, 2999));
    EXPECT_TRUE(gates.wagonCooldown.set);
    gates.wagonCooldown.expire(addMs(atLine, 3000));
    EXPECT_FALSE(gates.wagonCooldown.set);
    ::fight.inCombat = false;
    ::fight.fightSeconds = 0;
}

// A pass that stops closes the gate for its own tick: the load-time deadline of 0 must not
// be left in place, since past 2^31 of tick count it reads as lying weeks ahead.
TEST(WagonSpur, PassesThatStopCloseTheGateForThisTickOnly) {
    struct Case {
        bool fighting;
        int32_t seconds;
        const char* why;
    };
    for (const Case& c : {Case{false, 30, "out of combat"}, Case{true, 9, "nine fight seconds"}}) {
        simtest::DirectHost direct(world(0x80000000u + 5000u));
        simtest::newTick();
        gates.wagonCooldown = {};
        ::fight.inCombat = c.fighting;
        ::fight.fightSeconds = c.seconds;
        wagonSpurLines();
        EXPECT_TRUE(direct.host.speech().empty()) << c.why;
        EXPECT_TRUE(gates.wagonCooldown.set) << c.why;
        gates.wagonCooldown.expire(addMs(tick.tickNow, 16));
        EXPECT_FALSE(gates.wagonCooldown.set) << c.why << ": the gate lasts the tick only";
    }
    ::fight.inCombat = false;
    ::fight.fightSeconds = 0;
}

}  // namespace
