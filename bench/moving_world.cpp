/*
 * Computes the world's motion directly from the time since the start, so positions don't depend on
 * frame length and no error adds up. The constructor fixes each ped's circle and role; apply then
 * moves the living peds and the player. Fight flags are rewritten when a fight starts or ends, not
 * at each frame.
 */
#include "bench/moving_world.h"

#include <cmath>

namespace bench {

namespace {

constexpr float kWalkRadiusM = 3.0f;
constexpr float kWalkMps = 1.4f;
constexpr float kRideMps = 6.0f;
constexpr uint64_t kBattleCycleMs = 30000, kBattleFightMs = 20000;
constexpr uint64_t kTownCycleMs = 60000, kTownFightFromMs = 40000, kTownFightToMs = 50000;
constexpr size_t kOneTownFighterIn = 25;

}  // namespace

WorldMotion::WorldMotion(const sim::World& start, bool inTown) : playerStart_(start.player.pos), inTown_(inTown) {
    size_t index = 0;
    for (const sim::SimPed& ped : start.peds) {
        const bool fighter = inTown ? index % kOneTownFighterIn == 0 : ped.combatWith.count("player") > 0;
        // The centre lies one radius to the side, so at phase 0 a ped stands at its original
        // position; the index spreads the others round their circles.
        walkers_.push_back({ped.id, {ped.pos.x - kWalkRadiusM, ped.pos.y, ped.pos.z}, 0.37f * static_cast<float>(index), fighter});
        ++index;
    }
}

bool WorldMotion::fighting(uint64_t offsetMs) const {
    if (inTown_) {
        const uint64_t at = offsetMs % kTownCycleMs;
        // In town, 100500 ms is 40500 into its cycle, so the fight is on.
        return at >= kTownFightFromMs && at < kTownFightToMs;
    }
    return offsetMs % kBattleCycleMs < kBattleFightMs;
}

void WorldMotion::apply(sim::World& world, uint64_t offsetMs) const {
    const float seconds = static_cast<float>(offsetMs) / 1000.0f;
    const bool fights = fighting(offsetMs);
    for (const Walker& walker : walkers_) {
        sim::SimPed* ped = world.pedById(walker.id);
        if (!ped || ped->dead) continue;
        // Speed over radius gives about 0.47 radians a second, one round in some 13.5 s.
        const float angle = walker.phase + seconds * kWalkMps / kWalkRadiusM;
        ped->pos = {walker.centre.x + kWalkRadiusM * std::cos(angle), walker.centre.y + kWalkRadiusM * std::sin(angle),
                    walker.centre.z};
        ped->speed = kWalkMps;
        // Skips peds already in the right state, so references are noted on changes alone.
        if (!walker.fighter || ped->inCombat == fights) continue;
        ped->combatWith = fights ? std::set<std::string>{"player"} : std::set<std::string>{};
        ped->inCombat = fights;
        ped->shooting = fights;
        world.noteReferences(*ped);
    }
    sim::SimPed& player = world.player;
    player.pos = {playerStart_.x + seconds * kRideMps, playerStart_.y, playerStart_.z};
    player.onMount = true;
    player.speed = kRideMps;
    player.inCombat = fights;
}

}  // namespace bench
