#include "sim/world_readings.h"

#include <cstdio>

#include "emulator/joaat.h"

namespace sim {

namespace {

std::string yes(bool value) { return value ? "yes" : ""; }

std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string count(size_t n, const char* what) { return n ? std::to_string(n) + " " + what : ""; }

// The controls the plug-in reads, by the names scenarios give them.
std::string controlName(uint32_t hash) {
    for (const char* name : {"INPUT_AIM", "INPUT_HORSE_SPRINT", "INPUT_VEH_DRAFT_ACCELERATE"}) {
        if (joaat(name) == hash) return name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", hash);
    return text;
}

std::string controls(const std::map<int32_t, std::set<uint32_t>>& pads) {
    std::string text;
    for (const auto& [pad, held] : pads) {
        for (const uint32_t control : held) text += (text.empty() ? "" : ", ") + controlName(control) + " (pad " + std::to_string(pad) + ")";
    }
    return text;
}

// The player's states that are on, in one text: "on_mount, in_cover".
std::string playerStates(const SimPed& p) {
    const std::pair<const char*, bool> states[] = {
        {"on_mount", p.onMount},   {"in_cover", p.inCover},   {"shooting", p.shooting}, {"reloading", p.reloading},
        {"sprinting", p.sprinting}, {"swimming", p.swimming}, {"climbing", p.climbing}, {"falling", p.falling},
        {"jumping", p.jumping},    {"in_boat", p.inBoat},     {"in_train", p.inTrain},  {"ragdoll", p.ragdoll},
        {"melee", p.melee},        {"dead", p.dead}};
    std::string text;
    for (const auto& [name, on] : states) {
        if (on) text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text;
}

std::string playerSpeech(const SimPed& p) {
    std::string text;
    for (const auto& [name, on] : {std::pair{"ambient", p.ambientSpeech}, std::pair{"any", p.anySpeech},
                                   std::pair{"scripted", p.scriptedSpeech}, std::pair{"disabled", p.speechDisabled}}) {
        if (on) text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text;
}

// The tasks the triggers ask about (lines/looting.cpp, lines/shelf_purchase.cpp), by what the
// player does while they run.
std::string taskName(int32_t task) {
    constexpr std::pair<int32_t, const char*> kAsked[] = {{410, "buying"}, {445, "looting"}, {631, "browsing a shop"}};
    for (const auto& [number, name] : kAsked) {
        if (number == task) return std::to_string(task) + " " + name;
    }
    return std::to_string(task);
}

std::string tasks(const std::set<int32_t>& active) {
    std::string text;
    for (const int32_t task : active) text += (text.empty() ? "" : ", ") + taskName(task);
    return text;
}

// Who sees whom, one way of seeing: "gunman \u2192 player, ...", the player first.
std::string sightings(const World& w, std::set<std::string> SimPed::*seen) {
    std::string text;
    auto add = [&](const SimPed& ped) {
        for (const std::string& id : ped.*seen) text += (text.empty() ? "" : ", ") + ped.id + " \u2192 " + id;
    };
    add(w.player);
    for (const SimPed& ped : w.peds) add(ped);
    return text;
}

std::string pedsWhere(const World& w, bool (*test)(const SimPed&), const char* what) {
    size_t n = 0;
    for (const SimPed& ped : w.peds) n += test(ped) ? 1 : 0;
    return count(n, what);
}

bool fighting(const SimPed& p) { return !p.dead && (p.inCombat || !p.combatWith.empty()); }
bool shooting(const SimPed& p) { return !p.dead && p.shooting; }
bool dead(const SimPed& p) { return p.dead; }

std::string vehicleSpeeds(const World& w) {
    std::string text;
    for (const SimVehicle& v : w.vehicles) text += (text.empty() ? "" : ", ") + v.id + " " + number(v.speed) + " m/s";
    return text;
}

}  // namespace

bool playerInCombat(const World& world) { return world.player.inCombat || !world.player.combatWith.empty(); }

ReadingTexts readingsOf(const World& w) {
    const SimPed& p = w.player;
    const auto& r = w.readings;
    return {
        {"player states", playerStates(p)},
        {"player speed", number(p.speed) + " m/s"},
        {"player health", std::to_string(p.health) + " of " + std::to_string(p.maxHealth)},
        {"player aims at", p.aimTarget},
        {"player tasks", tasks(p.tasks)},
        {"player speech", playerSpeech(p)},
        {"player vehicle", p.vehicle},
        {"peds", count(w.peds.size(), "listed")},
        {"peds in combat", pedsWhere(w, fighting, "fighting")},
        {"peds shooting", pedsWhere(w, shooting, "shooting")},
        {"peds dead", pedsWhere(w, dead, "dead")},
        {"sees", sightings(w, &SimPed::sees)},
        {"sees in front", sightings(w, &SimPed::seesInFront)},
        {"in combat, sees", sightings(w, &SimPed::combatSees)},
        {"vehicles", vehicleSpeeds(w)},
        {"wind", number(r.wind) + " m/s"},
        {"money", std::to_string(r.money)},
        {"mission flag", yes(r.missionFlag)},
        {"standing", std::to_string(r.standing)},
        {"wanted level", std::to_string(r.wantedLevel)},
        {"interior scene", yes(r.interiorScene)},
        {"controls pressed", controls(r.pressed)},
        {"controls disabled", controls(r.disabled)},
        {"bullets", count(r.bullets.size(), "in the air")},
        {"throwable weapons", count(r.throwable.size(), "kinds")},
        {"utopia1 loaded", yes(r.utopia1Loaded)},
    };
}

}  // namespace sim
