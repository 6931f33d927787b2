// Cooldown gates and dwell latches across the clocks' wrap points.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "core/timing.h"
#include "tests/sim_support.h"

namespace {

// These tests pin down millisecond arithmetic on 32-bit clocks. Times are written as unsigned
// numbers and turned into the signed form the timing code takes, so a clock just past 2^31 reads
// as negative. The gate tests expire deadlines directly and then through a tick snapshot; the
// latch tests drive a simulated game timer frame by frame.
constexpr uint32_t k2Pow31 = 0x80000000u;

// Keeps the bit pattern: 2^31 + 5 becomes -2147483643, and 0xFFFFFFF0 becomes -16.
int32_t asInt(uint32_t v) { return static_cast<int32_t>(v); }

TEST(CooldownGate, ClearsOnceTheDeadlineIsReachedWhereverTheClockStands) {
    struct Case {
        uint32_t deadline;
        uint32_t now;
        bool clears;
    };
    // Comparing the signed values directly would get the third row wrong: now is negative there
    // and the deadline positive, though the deadline passed 30 ms ago. Only the wrapped difference
    // gives the right order.
    const Case cases[] = {
        {5000, 5000, true},                       // a deadline equal to now clears
        {5000, 4999, false},
        {k2Pow31 - 10, k2Pow31 + 20, true},       // taken just before 2^31, reached after it
        {k2Pow31 + 990, k2Pow31 - 10, false},     // a second's rest across 2^31 still lasts
        {10, 0xFFFFFFF0u, false},                 // across 2^32: still ahead
        {0xFFFFFFF0u, 10, true},                  // across 2^32: passed
    };
    for (const Case& c : cases) {
        CooldownGate gate{true, asInt(c.deadline)};
        gate.expire(asInt(c.now));
        EXPECT_EQ(!gate.set, c.clears) << "deadline " << c.deadline << " now " << c.now;
        EXPECT_EQ(gate.deadline, asInt(c.deadline)) << "the deadline itself is never touched";
    }
}

TEST(CooldownGate, SetForThisTickClearsAtTheNextTickEvenWithADeadlineDaysStale) {
    // A deadline left 30 days behind would read as lying ahead once the difference passes 2^31.
    CooldownGate gate{false, asInt(1000)};
    // Thirty days are 2,592,000,000 ms, more than 2^31, so against the old deadline of 1000 the
    // gate would stay set. It clears 16 ms later only if setting it also renews the deadline.
    const int32_t now = asInt(1000u + 30u * 24 * 3600 * 1000);
    gate.setForThisTick(now);
    EXPECT_TRUE(gate.set);
    gate.expire(addMs(now, 16));
    EXPECT_FALSE(gate.set);
}

TEST(CooldownGate, SnapshotExpiresAllFourGatesAgainstTheTickCount) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000, "clock": {"tick_count_start": 4294967290}})");
    // As a signed value this is -6, which makes the four deadlines below -6, -5, -46 and 14.
    const int32_t now = asInt(4294967290u);
    gates.fightSecondGate = {true, now};             // equal: clears
    gates.tauntCooldown = {true, addMs(now, 1)};     // one ms ahead: stays
    gates.wagonCooldown = {true, addMs(now, -40)};   // behind, across 2^32 from the other side
    gates.blizzardCooldown = {true, addMs(now, 20)}; // ahead across 2^32
    simtest::newTick();
    EXPECT_EQ(tick.tickNow, now);
    EXPECT_FALSE(gates.fightSecondGate.set);
    EXPECT_TRUE(gates.tauntCooldown.set);
    EXPECT_FALSE(gates.wagonCooldown.set);
    EXPECT_TRUE(gates.blizzardCooldown.set);
    // The gates are shared state, so the two still set are reset here to keep them out of later
    // tests.
    gates.tauntCooldown = {};
    gates.blizzardCooldown = {};
}

TEST(DwellLatch, StampsOnceThenFiresAfterTheDwellAcross2Pow31) {
    // The timer starts 648 ms short of 2^31, so its sign flips at the seventh 100 ms frame, in the
    // middle of the dwell.
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 100000, "frame_ms": [100],
                                   "clock": {"game_timer_start": 2147483000}})");
    DwellLatch latch;
    EXPECT_FALSE(latch.step(1000));  // takes the stamp
    const int32_t stamp = latch.stamp;
    EXPECT_EQ(stamp, asInt(2147483000u));
    for (int frame = 0; frame < 9; ++frame) {
        direct.nextFrame();
        EXPECT_FALSE(latch.step(1000)) << "at +" << (frame + 1) * 100 << " ms";
        EXPECT_EQ(latch.stamp, stamp) << "a disarmed latch keeps its stamp";
    }
    direct.nextFrame();  // +1000 ms, now past 2^31
    EXPECT_LT(asInt(direct.host.gameTimer()), 0);
    EXPECT_TRUE(latch.step(1000));
    EXPECT_TRUE(latch.armed);
    // No frame has passed since the firing, so the fresh stamp equals the current timer.
    EXPECT_FALSE(latch.step(1000)) << "the step after a firing takes a fresh stamp";
    EXPECT_EQ(latch.stamp, asInt(direct.host.gameTimer()));
}

TEST(DwellLatch, AQualifyingStepLongAfterTheStampFiresAtOnce) {
    simtest::DirectHost direct(R"({"name": "t", "duration_ms": 100000, "frame_ms": [1000]})");
    DwellLatch latch;
    latch.step(5000);
    // Sixty seconds go by without a step; the stamp does not lapse, however far the 5000 ms dwell
    // is overrun.
    for (int i = 0; i < 60; ++i) direct.nextFrame();
    EXPECT_TRUE(latch.step(5000));
}

TEST(Timing, ElapsedIsTheSignedDifference) {
    EXPECT_EQ(elapsedMs(asInt(k2Pow31 + 5), asInt(k2Pow31 - 5)), 10);
    // 0xFFFFFFFB is -5 when signed, and 5 - (-5) is 10.
    EXPECT_EQ(elapsedMs(5, asInt(0xFFFFFFFBu)), 10);
    // The bound is inclusive: 10 ms elapsed satisfies a wait of 10 but not of 11.
    EXPECT_TRUE(hasElapsed(asInt(k2Pow31 + 5), asInt(k2Pow31 - 5), 10));
    EXPECT_FALSE(hasElapsed(asInt(k2Pow31 + 5), asInt(k2Pow31 - 5), 11));
}

}  // namespace
