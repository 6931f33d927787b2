// The tick snapshot's derived values: the mission-time fight-second reset, the speech gate,
// the weapon cells and the unarmed flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "emulator/joaat.h"
#include "tests/fight_world.h"

namespace {

using fighttest::FightWorld;

// JSON needs the words true and false; a bool turned into text as a number would give 1 or 0.
std::string jsonBool(bool value) { return value ? "true" : "false"; }

TEST(TickSnapshot, OnlyTheMissionFlagTogetherWithEachQueryResetsFightSecondsOrClosesTheGate) {
    struct Case {
        bool mission;
        bool speaking;  // the ped-state query that, with the mission flag, resets the count
        bool utopia;
        bool reset;
        bool gateOpen;
    };
    // The two effects are independent: mission with speaking resets the seconds, mission with
    // utopia closes the gate, and all three together do both. The second row sets both queries
    // without the mission flag and must change nothing.
    const Case cases[] = {
        {false, false, false, false, true}, {false, true, true, false, true},
        {true, false, false, false, true},  {true, true, false, true, true},
        {true, false, true, false, false},  {true, true, true, true, false},
    };
    for (const Case& c : cases) {
        FightWorld world(R"({"name": "snapshot", "duration_ms": 1000, "player": {"any_speech": )" +
                         jsonBool(c.speaking) + R"(}, "world": {"mission_flag": )" + jsonBool(c.mission) +
                         R"(, "utopia1_loaded": )" + jsonBool(c.utopia) + "}}");
        ::fight.fightSeconds = 7;
        tick.speechGate = !c.gateOpen;  // must be recomputed, not left over
        // Takes the snapshot after both values were set by hand, so what is read below is its own
        // work. A count of 7 that survives shows that no reset took place.
        world.snapshot();
        const std::string what = std::string("mission ") + jsonBool(c.mission) + ", speaking " + jsonBool(c.speaking) +
                                 ", utopia1 " + jsonBool(c.utopia);
        EXPECT_EQ(::fight.fightSeconds, c.reset ? 0 : 7) << what;
        EXPECT_EQ(tick.speechGate, c.gateOpen) << what;
    }
}

TEST(TickSnapshot, WeaponCellsFollowTheirAttachPointsWithPointThreeTwice) {
    // A distinct weapon at every point from 0 to 13; the cells ask for 0, 1, 2, 3, 3, 6, 7, 8, 9, 10, 13.
    std::string weapons;
    // The weapon at point n is 1000 + n, so a wrong cell value names the point it was read from.
    // The comma goes before every entry but the first, as JSON allows none at the end.
    for (int point = 0; point <= 13; ++point) {
        weapons += (point ? ", " : "") + ("\"" + std::to_string(point) + "\": " + std::to_string(1000 + point));
    }
    FightWorld world(R"({"name": "weapons", "duration_ms": 1000, "player": {"weapons": {)" + weapons + "}}}");
    world.snapshot();
    // Cells 3 and 4 both read point 3, so from there on a cell's index no longer matches its
    // point: cell 5 holds 1006. The values 1004, 1005, 1011 and 1012 must not appear, since no
    // cell asks for those points.
    const int32_t expected[kWeaponSlotCount] = {1000, 1001, 1002, 1003, 1003, 1006, 1007, 1008, 1009, 1010, 1013};
    for (int32_t cell = 0; cell < kWeaponSlotCount; ++cell) {
        EXPECT_EQ(tick.weaponSlots[cell], expected[cell]) << "cell " << cell;
    }
}

TEST(TickSnapshot, UnarmedMeansTheFirstCellHoldsTheUnarmedWeapon) {
    struct Case {
        const char* weapons;
        bool unarmed;
    };
    // Only the first cell decides. A revolver at point 1 does not make the player armed, and the
    // unarmed weapon at point 1 does not make him unarmed. An empty cell holds 0, which is not the
    // unarmed weapon.
    const Case cases[] = {
        {R"({"0": "weapon_unarmed"})", true},
        {R"({"0": "weapon_unarmed", "1": "weapon_revolver_cattleman"})", true},
        {R"({})", false},  // the cell holds 0
        {R"({"0": "weapon_revolver_cattleman"})", false},
        {R"({"1": "weapon_unarmed"})", false},
    };
    for (const Case& c : cases) {
        FightWorld world(std::string(R"({"name": "unarmed", "duration_ms": 1000, "player": {"weapons": )") +
                         c.weapons + "}}");
        tick.playerUnarmed = !c.unarmed;  // must be recomputed, not left over
        world.snapshot();
        EXPECT_EQ(tick.playerUnarmed, c.unarmed) << c.weapons;
    }
}

}  // namespace
