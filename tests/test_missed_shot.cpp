// The missed-shot trigger refreshes the first two weapon cells itself.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "emulator/joaat.h"
#include "lines/missed_shot.h"
#include "tests/sim_support.h"

namespace {

constexpr uint64_t kPlayerPedQuery = 0x096275889B8E0EE0;
constexpr uint64_t kWeaponQuery = 0x3A87E44BB9A01D54;

TEST(MissedShot, RefreshesCellsZeroAndOneFromAttachPointsZeroAndOne) {
    simtest::DirectHost direct(R"({"name": "weapons", "duration_ms": 1000,
        "player": {"weapons": {"0": "weapon_revolver_cattleman", "1": "weapon_repeater_carbine",
                               "2": "weapon_bow"}}})");
    takeTickSnapshot();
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

    // Each weapon query is made for a player ped asked just before it.
    const auto& calls = direct.host.trace();
    int weaponQueries = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].hash != kWeaponQuery) continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(calls[i - 1].hash, kPlayerPedQuery) << "weapon query " << weaponQueries;
        ASSERT_EQ(calls[i].args.size(), 5u);
        EXPECT_EQ(calls[i].args[3], static_cast<uint64_t>(weaponQueries)) << "attach point";
        ++weaponQueries;
    }
    EXPECT_EQ(weaponQueries, 2);
}

}  // namespace
