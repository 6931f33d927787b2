/*
 * Turns a seed into a JSON scenario whose timeline is a list of timed changes to the world.
 * soakScenario builds a Story, which strings random episodes together until a minute or less is
 * left, and then trims the changes that fall too near the end. An episode opens with freshScene,
 * which sends the old cast away, and appends its steps through change, which moves the shared
 * clock forward. The random choices come from one Dice in the order the code asks for them, so
 * adding, removing or moving a draw can alter everything after it. A Story serves for one
 * scenario, as its clock and timeline are not reset.
 */
#include "soak/soak_world.h"

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lines/post_fight.h"

namespace soak {

using nlohmann::json;

namespace {

// The enemies' groups: every faction a won fight names, then one it names none of.
constexpr auto kEnemyGroups = [] {
    std::array<const char*, std::size(kFactions) + 1> groups{};
    for (size_t i = 0; i < std::size(kFactions); ++i) groups[i] = kFactions[i].groupKey;
    groups.back() = "REL_CIVMALE";
    return groups;
}();
constexpr const char* kCompanionGroup = "REL_GANG_DUTCHS";
constexpr const char* kPlayerWeapon = "weapon_revolver_cattleman";
constexpr const char* kOtherWeapon = "weapon_repeater_carbine";

// Draws from the seed's own generator; the arithmetic is ours, so every platform and library
// gives the same world for a seed.
class Dice {
public:
    explicit Dice(uint64_t seed) : engine_(seed) {}
    // The top 53 bits of the draw, scaled by 2 to the power -53, give a fraction from 0 up to but
    // not including 1. That is why chance(0.0) never holds and chance(1.0) always does.
    double real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    // Both ends can come up. For integer(-2, 2) the span is 5, so a raw draw of 13 leaves 3 and
    // gives 1. hi must not be below lo: one less makes the span 0, and the modulo is undefined.
    int64_t integer(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(engine_() % static_cast<uint64_t>(hi - lo + 1)); }
    bool chance(double p) { return real(0.0, 1.0) < p; }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items) { return items[integer(0, N - 1)]; }

private:
    std::mt19937_64 engine_;
};

double rounded(double v) { return std::round(v * 100.0) / 100.0; }

// The range is drawn evenly along the radius, not over the area, so points crowd towards the
// player at the origin. The height is drawn apart and does not count towards minM or maxM.
json pointAt(Dice& dice, double minM, double maxM) {
    const double angle = dice.real(0.0, 2.0 * M_PI);
    const double range = dice.real(minM, maxM);
    return json::array({rounded(range * std::cos(angle)), rounded(range * std::sin(angle)), rounded(dice.real(-1.0, 1.0))});
}

// Builds the timeline episode by episode; the player stands at the origin, the world moves.
class Story {
public:
    Story(uint64_t seed, double hours) : dice_(seed), endMs_(static_cast<uint64_t>(hours * 3600.0 * 1000.0)) {}

    // No episode is begun with a minute or less to go: a quarter of an hour is 900000 ms, so the
    // last one begins from a clock below 840000, and a run of one minute has an empty timeline.
    json scenario(uint64_t seed) {
        while (nowMs_ + 60000 < endMs_) episode();
        json s = {{"name", "soak world, seed " + std::to_string(seed)},
                  {"description", "A randomised world for the soak; generated, not written by hand."},
                  {"duration_ms", endMs_},
                  {"speech_ms", 2500},
                  {"game_random", gameRandom(seed)},
                  {"vehicles", json::array({{{"id", "wagon"}, {"speed", 0.0}, {"pos", {0, 0, 0}}}})},
                  {"timeline", timeline_}};
        return s;
    }

private:
    // Every third world answers the game's draws at the top of their range, so every draw
    // counts and every drawn hold is its shortest: the rests' edges come up again and again.
    static json gameRandom(uint64_t seed) {
        if (seed % 3 == 0) return {{"mode", "fixed"}, {"value", 95}};
        return {{"mode", "seeded"}, {"seed", seed}};
    }

    // One draw is compared with rising limits, so each share is the difference between neighbours:
    // 0.45 fights on foot, 0.10 on the wagon, 0.20 rides, 0.13 shop visits and 0.12 quiet.
    void episode() {
        const double kind = dice_.real(0.0, 1.0);
        if (kind < 0.45) fight(false);
        else if (kind < 0.55) fight(true);
        else if (kind < 0.75) ride();
        else if (kind < 0.88) shop();
        else quiet();
    }

    // The reference points into timeline_, and the next push_back may move its elements, so a
    // caller must finish with one change before it asks for the next.
    json& change(uint64_t afterMs) {
        nowMs_ += afterMs;
        timeline_.push_back({{"at_ms", nowMs_}});
        return timeline_.back();
    }

    // Everyone of the last episode leaves; the player is back on foot, calm and unhurt.
    json& freshScene(uint64_t afterMs) {
        json& c = change(afterMs);
        // Ids count upwards through the whole story and are not reused, so this list can only name
        // peds of the scene that ends here.
        if (!present_.empty()) c["remove_peds"] = json(std::vector<std::string>(present_.begin(), present_.end()));
        present_.clear();
        const int32_t maxHealth = static_cast<int32_t>(dice_.integer(150, 250));
        // A state holds until a later change names it, so a player field that an episode alters
        // needs its calm value here, or it leaks into the next scene. Callers set their own values
        // after this call, as the assignment replaces the whole object.
        c["player"] = {{"in_combat", false}, {"combat_with", json::array()}, {"health", maxHealth}, {"max_health", maxHealth},
                       {"in_cover", false}, {"reloading", false}, {"shooting", false}, {"on_mount", false},
                       {"speed", 0.0}, {"vehicle", nullptr}, {"tasks", json::array()}, {"aim_target", nullptr},
                       {"on_screen", false}, {"sees", json::array()}, {"sees_in_front", json::array()},
                       {"listed", dice_.chance(0.8)}, {"damaged_non_animal", false},
                       {"model", dice_.chance(0.7) ? "player_zero" : "player_three"},
                       {"weapons", {{"0", kPlayerWeapon}, {"1", dice_.chance(0.5) ? kOtherWeapon : "weapon_unarmed"}}}};
        c["world"] = {{"pressed", json::object()}, {"bullets", json::array()}, {"wind", rounded(dice_.real(0.0, 10.0))},
                      {"wanted_level", dice_.integer(0, 2)}, {"standing", dice_.integer(-2, 2)},
                      {"interior_scene", true}, {"mission_flag", dice_.chance(0.05)}};
        return c;
    }

    std::string newPed(json& c, json ped) {
        const std::string id = "p" + std::to_string(nextPed_++);
        ped["id"] = id;
        c["add_peds"].push_back(ped);
        present_.insert(id);
        return id;
    }

    void fight(bool onWagon) {
        json& start = freshScene(dice_.integer(2000, 30000));
        start["player"]["in_combat"] = true;
        if (onWagon) start["player"]["vehicle"] = "wagon";
        start["add_peds"] = json::array();
        const std::string faction = dice_.pick(kEnemyGroups);
        std::vector<std::string> enemies;
        for (int64_t n = dice_.integer(1, 6); n > 0; --n) {
            enemies.push_back(newPed(start, {{"group", faction}, {"pos", pointAt(dice_, 4.0, 70.0)},
                                             {"combat_with", {"player"}}, {"shooting", dice_.chance(0.6)},
                                             {"sees", dice_.chance(0.6) ? json({"player"}) : json::array()},
                                             {"combat_sees", dice_.chance(0.6) ? json({"player"}) : json::array()},
                                             {"male", dice_.chance(0.8)}}));
        }
        std::vector<std::string> companions;
        for (int64_t n = dice_.integer(0, 2); n > 0; --n) {
            companions.push_back(newPed(start, {{"group", kCompanionGroup}, {"pos", pointAt(dice_, 1.0, 35.0)}}));
        }
        for (int64_t n = dice_.integer(0, 3); n > 0; --n) newPed(start, {{"pos", pointAt(dice_, 5.0, 90.0)}});
        // Enemies are added first, so without this swap one of them would head the list in every
        // fight. Each record carries its own id, so the enemies and companions lists still match
        // after the two change places.
        if (dice_.chance(0.3)) std::swap(start["add_peds"].front(), start["add_peds"].back());

        const uint64_t endMs = nowMs_ + static_cast<uint64_t>(dice_.integer(20000, 400000));
        std::set<std::string> alive(enemies.begin(), enemies.end());
        while (nowMs_ < endMs && !alive.empty()) fightMoment(onWagon, enemies, alive, companions);
        json& after = change(dice_.integer(500, 5000));
        after["player"] = {{"in_combat", false}, {"in_cover", false}, {"shooting", false}};
        after["world"] = {{"bullets", json::array()}, {"pressed", json::object()}};
        for (const std::string& id : alive) after["peds"][id] = {{"combat_with", json::array()}, {"shooting", false}};
        // loot reads companions.front() and has work only if an enemy fell, so both tests must
        // hold before the call.
        if (!companions.empty() && alive.size() < enemies.size() && dice_.chance(0.6)) loot(enemies, alive, companions);
    }

    // A moment of the fight changes some things and leaves the rest, so states hold a while.
    void fightMoment(bool onWagon, const std::vector<std::string>& enemies, std::set<std::string>& alive,
                     const std::vector<std::string>& companions) {
        json& c = change(dice_.integer(100, 3000));
        if (dice_.chance(0.4)) {
            json bullets = json::array();
            for (int64_t n = dice_.integer(0, 3); n > 0; --n) bullets.push_back(pointAt(dice_, 0.3, 40.0));
            c["world"]["bullets"] = bullets;
        }
        if (dice_.chance(0.3)) {
            json pressed = json::object();
            if (dice_.chance(0.5)) pressed["0"].push_back("INPUT_AIM");
            if (onWagon && dice_.chance(0.6)) pressed[dice_.chance(0.5) ? "0" : "2"].push_back("INPUT_VEH_DRAFT_ACCELERATE");
            c["world"]["pressed"] = pressed;
        }
        // enemies keeps the fallen, so the target may already be dead. A fight has at least one
        // enemy, which keeps the range from being empty.
        const std::string& target = enemies[dice_.integer(0, enemies.size() - 1)];
        json& player = c["player"] = json::object();
        if (dice_.chance(0.1)) player["in_cover"] = dice_.chance(0.5);
        if (dice_.chance(0.05)) player["reloading"] = dice_.chance(0.3);
        if (dice_.chance(0.3)) player["shooting"] = dice_.chance(0.5);
        if (dice_.chance(0.2)) player["aim_target"] = dice_.chance(0.8) ? json(target) : json(nullptr);
        // The top value, 150, is the lowest max_health that freshScene draws, so health cannot
        // pass its maximum.
        if (dice_.chance(0.15)) player["health"] = dice_.integer(30, 150);
        if (dice_.chance(0.05)) player["on_screen"] = dice_.chance(0.2);
        if (dice_.chance(0.2)) player["sees"] = dice_.chance(0.5) ? json({target}) : json::array();
        if (dice_.chance(0.2)) player["sees_in_front"] = dice_.chance(0.5) ? json({target}) : json::array();
        if (onWagon && dice_.chance(0.3)) c["vehicles"]["wagon"] = {{"speed", rounded(dice_.real(0.0, 9.0))}};
        // The dead lie where they fell.
        for (const std::string& id : enemies) {
            if (!alive.count(id)) continue;
            json moved = json::object();
            if (dice_.chance(0.25)) moved["pos"] = pointAt(dice_, 4.0, 70.0);
            if (dice_.chance(0.15)) moved["shooting"] = dice_.chance(0.6);
            if (dice_.chance(0.05)) moved["damaged_by"] = dice_.chance(0.5) ? json({"player"}) : json::array();
            // Comes last so that the false that fall writes to shooting replaces the value drawn
            // above. At 0.025 a moment, with 1550 ms between moments on average, an enemy falls
            // after about 40 moments, or 62 seconds, if the fight lasts.
            if (dice_.chance(0.025)) fall(moved, id, alive);
            if (!moved.empty()) c["peds"][id] = moved;
        }
        for (const std::string& id : companions) {
            if (dice_.chance(0.2)) c["peds"][id] = {{"pos", pointAt(dice_, 1.0, 35.0)}};
        }
    }

    void fall(json& ped, const std::string& id, std::set<std::string>& alive) {
        alive.erase(id);
        ped["dead"] = true;
        ped["shooting"] = false;
        ped["cause_of_death"] = dice_.chance(0.8) ? kPlayerWeapon : kOtherWeapon;
        ped["impact"] = dice_.chance(0.7) ? pointAt(dice_, 0.2, 9.0) : json(nullptr);
    }

    // The player walks up to a body, a companion near, and stands over it a while.
    void loot(const std::vector<std::string>& enemies, const std::set<std::string>& alive,
              const std::vector<std::string>& companions) {
        for (const std::string& id : enemies) {
            if (alive.count(id)) continue;
            json& c = change(dice_.integer(1000, 6000));
            c["player"] = {{"tasks", {445}}};
            // The player stays at the origin, so the body is brought to the player instead, within
            // 0.6 of the origin on the ground plane.
            c["peds"][id] = {{"pos", pointAt(dice_, 0.0, 0.6)}};
            c["peds"][companions.front()] = {{"pos", pointAt(dice_, 1.0, 12.0)}};
            change(dice_.integer(2000, 12000))["player"] = {{"tasks", json::array()}};
        }
    }

    void ride() {
        json& start = freshScene(dice_.integer(2000, 30000));
        start["player"]["on_mount"] = true;
        // Drawn once, so the whole ride keeps one kind of weather: winds of 9 to 20, or of 0 to
        // 13. The two ranges overlap from 9 to 13.
        const bool blizzard = dice_.chance(0.5);
        start["add_peds"] = json::array();
        if (dice_.chance(0.3)) newPed(start, {{"pos", pointAt(dice_, 10.0, 80.0)}, {"combat_with", {"player"}}});
        for (int64_t n = dice_.integer(8, 40); n > 0; --n) {
            json& c = change(dice_.integer(500, 8000));
            c["player"] = {{"speed", rounded(dice_.real(0.0, 9.0))}, {"on_mount", dice_.chance(0.9)}};
            c["world"] = {{"wind", rounded(blizzard ? dice_.real(9.0, 20.0) : dice_.real(0.0, 13.0))},
                          {"pressed", dice_.chance(0.5) ? json({{"2", {"INPUT_HORSE_SPRINT"}}}) : json::object()}};
        }
    }

    void shop() {
        json& start = freshScene(dice_.integer(2000, 30000));
        int32_t money = static_cast<int32_t>(dice_.integer(50, 5000));
        start["world"]["money"] = money;
        start["add_peds"] = json::array();
        const std::string keeper = newPed(start, {{"pos", pointAt(dice_, 1.0, 4.0)}, {"on_screen", true}});
        for (int64_t n = dice_.integer(4, 20); n > 0; --n) {
            json& c = change(dice_.integer(300, 6000));
            if (dice_.chance(0.5)) money -= static_cast<int32_t>(dice_.integer(1, 40));
            // Two separate draws, so a visit can pass through moments with both tasks, either one
            // or none.
            json tasks = json::array();
            if (dice_.chance(0.5)) tasks.push_back(631);
            if (dice_.chance(0.5)) tasks.push_back(410);
            c["player"] = {{"tasks", tasks}, {"on_screen", dice_.chance(0.5)}};
            c["world"] = {{"money", money}, {"interior_scene", dice_.chance(0.8)},
                          {"disabled", dice_.chance(0.3) ? json({{"0", {"0x8FD015D8"}}}) : json::object()}};
            c["peds"][keeper] = {{"on_screen", dice_.chance(0.7)}};
        }
    }

    // The clearing change comes at the end of the wait, so the last scene's state holds for those
    // 10 to 120 seconds before the calm begins.
    void quiet() { freshScene(dice_.integer(10000, 120000)); }

    Dice dice_;
    uint64_t endMs_;
    uint64_t nowMs_ = 0;
    uint64_t nextPed_ = 0;
    std::set<std::string> present_;
    json timeline_ = json::array();
};

}  // namespace

json soakScenario(uint64_t seed, double hours, uint32_t frameMs) {
    json scenario = Story(seed, hours).scenario(seed);
    // Left out when frameMs is 0, which stands for 60 frames a second.
    if (frameMs) scenario["frame_ms"] = {frameMs};
    // The last episode may run past the end; a change after the last frame is refused.
    const uint64_t lastFrameMarginMs = frameMs ? frameMs : 17;
    const uint64_t endMs = scenario["duration_ms"].get<uint64_t>();
    json& timeline = scenario["timeline"];
    // Times only rise along the timeline, so removing from the back is enough. With an end of
    // 900000 and the margin of 17, a change at 899983 goes and one at 899982 stays. The cut may
    // fall in the middle of an episode.
    while (!timeline.empty() && timeline.back()["at_ms"].get<uint64_t>() + lastFrameMarginMs >= endMs) {
        timeline.erase(timeline.size() - 1);
    }
    return scenario;
}

}  // namespace soak
