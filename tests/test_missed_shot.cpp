// The missed-shot trigger refreshes the first two weapon cells and, while the player aims,
// the aimed-at target itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "emulator/joaat.h"
#include "lines/missed_shot.h"
#include "tests/sim_support.h"

namespace {

#if !DRAWL_FRAME_CACHE
constexpr uint64_t kPlayerPedQuery = hashOf("PLAYER_PED_ID");
#endif
constexpr uint64_t kWeaponQuery = hashOf("GET_CURRENT_PED_WEAPON");
constexpr uint64_t kAimQuery = hashOf("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT");

TEST(MissedShot, RefreshesCellsZeroAndOneFromAttachPointsZeroAndOne) {
    simtest::DirectHost direct(R"({"name": "weapons", "duration_ms": 1000,
        "player": {"weapons": {"0": "weapon_revolver_cattleman", "1": "weapon_repeater_carbine",
                               "2": "weapon_bow"}}})");
    simtest::newTick();
    tick.weaponSlots[0] = 0;
    tick.weaponSlots[1] = 0;
    tick.weaponSlots[2] = 0;
    direct.host.setTracing(true);
    MissedShotState state;
    missedShotLines(state);
    ASSERT_TRUE(direct.host.error().empty()) << direct.host.error();

    EXPECT_EQ(static_cast<uint32_t>(tick.weaponSlots[0]), sim::joaat("weapon_revolver_cattleman"));
    EXPECT_EQ(static_cast<uint32_t>(tick.weaponSlots[1]), sim::joaat("weapon_repeater_carbine"));
    EXPECT_EQ(tick.weaponSlots[2], 0) << "only the first two cells are the trigger's";

    // Each weapon query is made for the player's ped, asked just before it; with the frame
    // cache the game is asked once a frame and the snapshot's answer stands.
    const auto& calls = direct.host.trace();
    int weaponQueries = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].hash != kWeaponQuery) continue;
        ASSERT_EQ(calls[i].args.size(), 5u);
        EXPECT_EQ(calls[i].args[0], static_cast<uint64_t>(direct.host.world().player.handle));
#if !DRAWL_FRAME_CACHE
        ASSERT_GT(i, 0u);
        EXPECT_EQ(calls[i - 1].hash, kPlayerPedQuery) << "weapon query " << weaponQueries;
#endif
        EXPECT_EQ(calls[i].args[3], static_cast<uint64_t>(weaponQueries)) << "attach point";
        ++weaponQueries;
    }
    EXPECT_EQ(weaponQueries, 2);
}

// Ten ticks a second. The aim query is made at the first aiming tick, then in the tick after
// the one that finds 500 ms gone since it. While the aim is released nothing advances: the
// tick that aims again only finds the 500 ms gone, and the query follows in the next.
TEST(MissedShot, TheAimIsAskedAgainInThePassAfter500MsOfAiming) {
    simtest::DirectHost direct(R"({"name": "aim", "duration_ms": 5000, "frame_ms": [100],
        "player": {"pos": [0, 0, 0], "aim_target": "foe"},
        "world": {"pressed": {"0": ["INPUT_AIM"]}},
        "peds": [{"id": "foe", "pos": [0, 20, 0], "combat_with": ["player"]}],
        "timeline": [{"at_ms": 1300, "world": {"pressed": {}}},
                     {"at_ms": 2100, "world": {"pressed": {"0": ["INPUT_AIM"]}}}]})");
    direct.host.setTracing(true);
    MissedShotState state;
    std::string queriedAt;
    for (int tickIndex = 0; tickIndex <= 25; ++tickIndex) {
        simtest::newTick();
        const size_t before = direct.host.trace().size();
        aim.aimTarget = 0;
        missedShotLines(state);
        bool queried = false;
        for (size_t i = before; i < direct.host.trace().size(); ++i) {
            queried = queried || direct.host.trace()[i].hash == kAimQuery;
        }
        if (queried) {
            queriedAt += std::to_string(direct.host.offsetMs()) + " ";
            EXPECT_EQ(aim.aimTarget, direct.host.world().handleOf("foe"));
        } else {
            EXPECT_EQ(aim.aimTarget, 0) << "nothing else writes it at " << direct.host.offsetMs() << " ms";
        }
        direct.nextFrame();
    }
    ASSERT_TRUE(direct.host.error().empty()) << direct.host.error();
    EXPECT_EQ(queriedAt, "0 600 1200 2200 ");
}

}  // namespace
