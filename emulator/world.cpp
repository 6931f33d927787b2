#include "emulator/world.h"

namespace sim {

bool World::lookupsStale() const {
    return indexedCount_ != peds.size() || (!peds.empty() && peds.back().handle != indexedLastHandle_);
}

void World::reindexPeds() const {
    lookupWork_ += peds.size();
    pedIndexByHandle_.clear();
    pedIndexById_.clear();
    for (size_t i = 0; i < peds.size(); ++i) {
        pedIndexByHandle_[peds[i].handle] = i;
        pedIndexById_[peds[i].id] = i;
    }
    indexedCount_ = peds.size();
    indexedLastHandle_ = peds.empty() ? 0 : peds.back().handle;
}

void World::addPed(SimPed ped) {
    if (lookupsStale()) reindexPeds();
    pedIndexByHandle_[ped.handle] = peds.size();
    pedIndexById_[ped.id] = peds.size();
    indexedLastHandle_ = ped.handle;
    peds.push_back(std::move(ped));
    indexedCount_ = peds.size();
}

const SimPed* World::pedByHandle(int32_t handle) const {
    if (handle == player.handle) return &player;
    if (lookupsStale()) reindexPeds();
    ++lookupWork_;
    const auto it = pedIndexByHandle_.find(handle);
    return it == pedIndexByHandle_.end() ? nullptr : &peds[it->second];
}

SimPed* World::pedByHandle(int32_t handle) {
    return const_cast<SimPed*>(static_cast<const World*>(this)->pedByHandle(handle));
}

const SimPed* World::pedById(const std::string& id) const {
    if (id == "player") return &player;
    if (lookupsStale()) reindexPeds();
    ++lookupWork_;
    const auto it = pedIndexById_.find(id);
    return it == pedIndexById_.end() ? nullptr : &peds[it->second];
}

const SimVehicle* World::vehicleByHandle(int32_t handle) const {
    for (const SimVehicle& vehicle : vehicles) {
        ++lookupWork_;
        if (vehicle.handle == handle) return &vehicle;
    }
    return nullptr;
}

const SimVehicle* World::vehicleById(const std::string& id) const {
    for (const SimVehicle& vehicle : vehicles) {
        ++lookupWork_;
        if (vehicle.id == id) return &vehicle;
    }
    return nullptr;
}

int32_t World::handleOf(const std::string& id) const {
    const SimPed* ped = pedById(id);
    return ped ? ped->handle : 0;
}

std::string World::idOf(int32_t handle) const {
    const SimPed* ped = pedByHandle(handle);
    return ped ? ped->id : std::string();
}

}  // namespace sim
