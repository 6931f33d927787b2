// The state a keyframe carries: every field comes back as it went, and bytes that are not such
// a state (cut short, of another layout, out of range) are refused with nothing changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keyframe/plugin_state.h"
#include "keyframe/resume.h"

namespace {

// Shared records and trigger records far from their start values, every kind of field among them.
TriggerStates unusualState() {
    resetSharedState();
    tick.weaponSlots[10] = -7;
    tick.tickNow = -123456;
    tick.peds[1023] = 99;
    tick.pedCount = 3;
    tick.voiceName = "john_player";
    tick.speechGate = false;
    tick.multipleEnemies = true;
    fight.fightSeconds = 41;
    fight.lastPedDistance = 12.345678901234;
    aim.aimTarget = 0x7FFFFFFF;
    gates.blizzardCooldown = {true, -5};
    TriggerStates triggers;
    triggers.postFight.wonFightLatch = {false, 777};
    triggers.purchase.shelfDraw = 42;
    triggers.missedShot.aimRefreshDue = false;
    triggers.underFire.underFireStamp = -1;
    return triggers;
}

TEST(PluginState, EveryFieldComesBackAsItWent) {
    const TriggerStates triggers = unusualState();
    const std::vector<uint8_t> saved = savePluginState(triggers);

    PluginState state;
    std::string error;
    ASSERT_TRUE(decodePluginState(saved, state, error)) << error;
    resetSharedState();
    restoreSharedState(state);
    EXPECT_STREQ(tick.voiceName, "john_player");
    EXPECT_EQ(fight.lastPedDistance, 12.345678901234);
    EXPECT_EQ(state.triggers.postFight.wonFightLatch.stamp, 777);
    // Saved again, the restored state gives the very same bytes: no field was left behind.
    EXPECT_EQ(savePluginState(state.triggers), saved);
}

TEST(PluginState, RefusesWhatIsNoStateOfThisBuild) {
    const std::vector<uint8_t> saved = savePluginState(unusualState());
    // Where a field lies in the bytes: the version, the layout's signature, then the snapshot's
    // weapon cells and clock (4 bytes each), ...
    constexpr size_t kFirstFlag = 1 + 4 + 11 * 4 + 4 * 4;  // tick.missionFlag
    // ... the ped list and its count, then the voice's length.
    constexpr size_t kVoiceLength = kFirstFlag + 1 + kPedCapacity * 4 + 4;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = saved;
        bytes[at] = value;
        return bytes;
    };
    std::vector<uint8_t> longer = saved;
    longer.push_back(0);
    const Case cases[] = {
        {"one byte", {1}, "the state is too short to name its layout"},
        {"another version", changed(0, 2), "the state was written by a build whose records differ from this one's"},
        {"another layout", changed(1, saved[1] ^ 1), "the state was written by a build whose records differ from this one's"},
        {"a flag of 2", changed(kFirstFlag, 2), "a flag that is neither 0 nor 1"},
        {"a byte too many", longer, "bytes follow the state's last field"},
        {"a voice longer than its room", changed(kVoiceLength, kLongestVoice + 1), "a text longer than its room"},
    };
    for (const Case& c : cases) {
        PluginState state;
        state.triggers.purchase.shelfDraw = -99;
        std::string error;
        EXPECT_FALSE(decodePluginState(c.bytes, state, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(state.triggers.purchase.shelfDraw, -99) << c.what << ": the state changed though refused";
    }
    for (size_t length = 5; length < saved.size(); ++length) {
        PluginState state;
        std::string error;
        ASSERT_FALSE(decodePluginState({saved.data(), length}, state, error)) << "cut at " << length;
        EXPECT_EQ(error, "the state ends before its last field") << "cut at " << length;
    }
}

TEST(PluginState, APedCountOutsideTheListIsRefused) {
    unusualState();
    for (const int32_t count : {-1, kPedCapacity + 1}) {
        tick.pedCount = count;
        PluginState state;
        std::string error;
        EXPECT_FALSE(decodePluginState(savePluginState(TriggerStates{}), state, error)) << count;
        EXPECT_EQ(error, "a ped count outside the ped list") << count;
    }
}

TEST(PluginState, AKeptStateIsTakenUpOnceAtTheNextStart) {
    const TriggerStates triggers = unusualState();
    const std::vector<uint8_t> saved = savePluginState(triggers);
    std::string error;
    ASSERT_TRUE(resumeFromKeyframe(saved, error)) << error;
    resetSharedState();

    TriggerStates taken;
    ASSERT_TRUE(takeUpResumedState(taken));
    EXPECT_EQ(savePluginState(taken), saved);
    EXPECT_FALSE(takeUpResumedState(taken)) << "a second start must begin afresh";

    ASSERT_TRUE(resumeFromKeyframe({}, error));
    EXPECT_FALSE(takeUpResumedState(taken)) << "an empty state is the script's start";
    EXPECT_FALSE(resumeFromKeyframe(std::vector<uint8_t>{1}, error));
    EXPECT_FALSE(takeUpResumedState(taken)) << "a refused state must not be taken up";
    resetSharedState();
}

}  // namespace
