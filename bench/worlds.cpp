#include "bench/worlds.h"

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

constexpr int kBattleFoes = 40;

// A point on a spiral between two radii, so no two peds share a place (nor a distance).
std::string spread(int index, int count, double nearM, double farM) {
    const double angle = index * 2.399963;  // the golden angle
    const double radius = nearM + (farM - nearM) * (index + 0.5) / count;
    char text[64];
    std::snprintf(text, sizeof text, "[%.2f, %.2f, %.2f]", radius * std::cos(angle), radius * std::sin(angle),
                  0.1 * (index % 7));
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string foeIds(int foes, int every) {
    std::string ids;
    for (int k = 0; k < foes; k += every) ids += (ids.empty() ? "" : ", ") + quoted("foe" + std::to_string(k));
    return ids;
}

std::string companion(int k, bool fighting) {
    return R"({"id": "companion)" + std::to_string(k) + R"(", "group": "REL_GANG_DUTCHS", "pos": )" +
           spread(k, 4, 2.0, 6.0) + (fighting ? R"(, "in_combat": true, "shooting": true})" : R"(, "on_mount": true})");
}

// Foes in combat with the player between 8 and 45 m: all shooting, half of them seeing him,
// one in five already down.
std::string foe(int k, int foes) {
    std::string ped = R"({"id": "foe)" + std::to_string(k) + R"(", "group": "REL_GANG_ODRISCOLL", "pos": )" +
                      spread(k, foes, 8.0, 45.0) + R"(, "combat_with": ["player"], "shooting": true)";
    if (k % 2 == 0) ped += R"(, "combat_sees": ["player"], "sees": ["player"])";
    if (k % 5 == 4) ped += R"(, "dead": true, "cause_of_death": "weapon_revolver_cattleman")";
    return ped + "}";
}

// Townsfolk and animals, none of them fighting.
std::string bystander(int k, int count, double nearM, double farM) {
    std::string ped = R"({"id": "townsfolk)" + std::to_string(k) + R"(", "pos": )" + spread(k, count, nearM, farM);
    if (k % 7 == 3) ped += R"(, "human": false)";
    if (k % 4 == 1) ped += R"(, "on_screen": true)";
    return ped + "}";
}

std::string battlePlayer(int foes) {
    return R"({"pos": [0, 0, 0], "in_combat": true, "aim_target": "foe0",
        "weapons": {"0": "weapon_revolver_cattleman", "1": "weapon_repeater_carbine"},
        "sees": [)" + foeIds(foes, 3) + R"(], "sees_in_front": [)" + foeIds(foes, 2) + "]}";
}

const char* const kRidePlayer = R"({"pos": [0, 0, 0], "on_mount": true, "speed": 4.0,
        "weapons": {"0": "weapon_revolver_cattleman"}})";

}  // namespace

std::vector<BenchWorld> benchWorlds() {
    std::vector<BenchWorld> worlds = {
        {"town_ride", 80, 1, 0, true},
        {"pool_battle", 160, 4, 40, false},
        {"crowded_battle", 1024, 4, 60, false},
    };
    for (const int listed : {64, 256, 512, 1024}) {
        for (const int companions : {0, 1, 4}) {
            char name[32];
            std::snprintf(name, sizeof name, "battle_%04d_c%d", listed, companions);
            worlds.push_back({name, listed, companions, kBattleFoes, false});
        }
    }
    return worlds;
}

std::vector<BenchWorld> movingWorlds() {
    std::vector<BenchWorld> worlds;
    for (const BenchWorld& world : benchWorlds()) {
        if (world.name == "town_ride" || world.name == "pool_battle") worlds.push_back(world);
    }
    for (BenchWorld& world : worlds) world.name += "_moving";
    return worlds;
}

namespace {

// Every draw of the game's random numbers is 49, below the 50 or 90 that most draw-gated
// lines need: they keep quiet instead of holding their triggers shut, so each tick runs their
// scans, as a busy tick does.
std::string scenarioOf(const BenchWorld& world, uint32_t durationMs, const char* frameMs) {
    const bool fighting = !world.townRide;
    const int bystanders = world.listed - 1 - world.companions - world.foes;
    std::string peds;
    auto add = [&peds](const std::string& ped) { peds += (peds.empty() ? "\n    " : ",\n    ") + ped; };
    for (int k = 0; k < world.companions; ++k) add(companion(k, fighting));
    for (int k = 0; k < world.foes; ++k) add(foe(k, world.foes));
    for (int k = 0; k < bystanders; ++k) add(bystander(k, bystanders, fighting ? 20.0 : 5.0, fighting ? 150.0 : 120.0));
    return R"({"name": )" + quoted(world.name) + R"(, "duration_ms": )" + std::to_string(durationMs) +
           R"(, "frame_ms": )" + frameMs + R"(,
  "game_random": {"mode": "fixed", "value": 49},
  "player": )" + (fighting ? battlePlayer(world.foes) : std::string(kRidePlayer)) +
           R"(,
  "world": {"wind": 3.0, "money": 120, "standing": 10, "interior_scene": false)" +
           (fighting ? R"(, "bullets": [[3, 1, 1], [14, 6, 1]])" : "") + R"(},
  "peds": [)" + peds + "]}";
}

}  // namespace

// A fight runs 32 s, past the ten- and thirty-second marks that open most combat lines; a
// ride 8 s.
std::string worldScenario(const BenchWorld& world) { return scenarioOf(world, world.townRide ? 8000 : 32000, "[250]"); }

std::string movingWorldScenario(const BenchWorld& world, uint32_t durationMs) {
    return scenarioOf(world, durationMs, "[16, 17, 17]");
}

}  // namespace bench
