#include "emulator/world.h"

namespace sim {

const SimPed* World::pedByHandle(int32_t handle) const {
    if (handle == player.handle) return &player;
    for (const SimPed& ped : peds) {
        if (ped.handle == handle) return &ped;
    }
    return nullptr;
}

SimPed* World::pedByHandle(int32_t handle) {
    return const_cast<SimPed*>(static_cast<const World*>(this)->pedByHandle(handle));
}

const SimPed* World::pedById(const std::string& id) const {
    if (id == "player") return &player;
    for (const SimPed& ped : peds) {
        if (ped.id == id) return &ped;
    }
    return nullptr;
}

const SimVehicle* World::vehicleByHandle(int32_t handle) const {
    for (const SimVehicle& vehicle : vehicles) {
        if (vehicle.handle == handle) return &vehicle;
    }
    return nullptr;
}

const SimVehicle* World::vehicleById(const std::string& id) const {
    for (const SimVehicle& vehicle : vehicles) {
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
