/*
 * Finds peds by handle, id or family, and vehicles by handle or id, through hash maps, and gives
 * out handles that are not repeated. The maps are built on first use and rebuilt when a list no
 * longer matches what was indexed, while addPed, removePeds and addVehicle update them in place to
 * spare that rebuild. Removing a ped also clears its id from those that refer to it, found through
 * referredToBy. The player stands outside the list and is checked before the maps.
 */
#include "emulator/world.h"

#include <algorithm>

namespace sim {

// Counts in 64 bits because the step past the last handle leaves int32_t: after 0x7FFFFFFC comes
// 0x80000000, which fails the test, and no handle is given from then on.
std::optional<int32_t> HandleSpace::shared() {
    if (nextShared > kLastHandle) return std::nullopt;
    const auto handle = static_cast<int32_t>(nextShared);
    nextShared += 4;
    return handle;
}

// The first 4032 peds get 0x100, 0x104 and so on up to 0x3FFC; the next one draws from the range
// that vehicles use too.
std::optional<int32_t> HandleSpace::forPed() {
    if (pedsGiven < kPedsBelowVehicles) return kFirstPedHandle + 4 * pedsGiven++;
    return shared();
}

std::optional<int32_t> HandleSpace::forVehicle() { return shared(); }

namespace {

// The ids a ped refers to: removing one of them takes it out of all of these.
constexpr std::set<std::string> SimPed::*kReferences[] = {&SimPed::combatWith, &SimPed::sees, &SimPed::seesInFront,
                                                         &SimPed::combatSees, &SimPed::damagedBy};

}  // namespace

// Compares only the length and the last handle, so a ped's handle, id or family must not be edited
// in place once indexed. The empty test keeps back() off an empty list.
bool World::pedLookupsStale() const {
    const Lookups& l = lookups_;
    return !l.pedsBuilt || l.pedCount != peds.size() || (!peds.empty() && peds.back().handle != l.lastPedHandle);
}

// Must run once per ped and in list order: the family vector takes duplicates, and lastPedHandle
// has to end on the last ped.
void World::index(PedRef ped) const {
    lookups_.pedByHandle[ped->handle] = ped;
    lookups_.pedById[ped->id] = ped;
    lookups_.family[ped->family].push_back(ped);
    lookups_.pedCount = peds.size();
    lookups_.lastPedHandle = ped->handle;
}

void World::refreshPeds() const {
    if (!pedLookupsStale()) return;
    Lookups& l = lookups_;
    l.pedByHandle.clear();
    l.pedById.clear();
    l.family.clear();
    l.referredToBy.clear();
    l.pedsBuilt = true;
    l.pedCount = 0;
    l.lastPedHandle = 0;
    auto& list = const_cast<std::list<SimPed>&>(peds);
    for (PedRef ped = list.begin(); ped != list.end(); ++ped) index(ped);
    l.pedCount = peds.size();
    l.recordsIndexed += peds.size();
    registerReferences(player);
    for (const SimPed& ped : peds) registerReferences(ped);
}

// Only adds. A ped that has since dropped an id stays listed under it, and dropReferencesTo then
// finds nothing to erase there.
void World::registerReferences(const SimPed& ped) const {
    for (const auto field : kReferences) {
        for (const std::string& id : ped.*field) lookups_.referredToBy[id].insert(ped.handle);
    }
    if (!ped.aimTarget.empty()) lookups_.referredToBy[ped.aimTarget].insert(ped.handle);
}

void World::noteReferences(const SimPed& ped) {
    refreshPeds();
    registerReferences(ped);
}

SimPed& World::addPed(SimPed ped) {
    // Must come before the push: afterwards the new length would look stale, and the rebuild would
    // already index the ped that index() then adds to its family a second time.
    refreshPeds();
    peds.push_back(std::move(ped));
    index(std::prev(peds.end()));
    registerReferences(peds.back());
    return peds.back();
}

void World::dropReferencesTo(const std::string& id) {
    const auto referrers = lookups_.referredToBy.find(id);
    if (referrers == lookups_.referredToBy.end()) return;
    for (const int32_t handle : referrers->second) {
        SimPed* referrer = pedByHandle(handle);
        if (!referrer) continue;  // gone itself
        for (const auto field : kReferences) (referrer->*field).erase(id);
        if (referrer->aimTarget == id) referrer->aimTarget.clear();
    }
    lookups_.referredToBy.erase(referrers);
}

void World::forget(PedRef ped, bool wholeFamily) {
    Lookups& l = lookups_;
    l.pedByHandle.erase(ped->handle);
    l.pedById.erase(ped->id);
    if (!wholeFamily) {
        std::vector<PedRef>& copies = l.family[ped->family];
        std::erase(copies, ped);
        if (copies.empty()) l.family.erase(ped->family);
    }
    const std::string id = ped->id;
    peds.erase(ped);
    // The count and last handle must fit the shortened list before dropReferencesTo runs: its
    // pedByHandle would otherwise see stale lookups and rebuild them, clearing the referredToBy
    // entry being walked.
    l.pedCount = peds.size();
    l.lastPedHandle = peds.empty() ? 0 : peds.back().handle;
    dropReferencesTo(id);
}

bool World::removePeds(const std::string& name) {
    refreshPeds();
    Lookups& l = lookups_;
    if (const auto it = l.pedById.find(name); it != l.pedById.end()) {
        forget(it->second, false);
    } else if (const auto copies = l.family.find(name); copies != l.family.end()) {
        // Moved out so that the family entry can go before the walk; passing true stops forget
        // from looking it up, which would create it anew. Iterators to the other copies survive
        // each erase from the list.
        const std::vector<PedRef> leaving = std::move(copies->second);
        l.family.erase(copies);
        for (const PedRef ped : leaving) forget(ped, true);
    } else {
        return false;
    }
    return true;
}

const SimPed* World::pedByHandle(int32_t handle) const {
    if (handle == player.handle) return &player;
    refreshPeds();
    ++lookups_.finds;
    const auto it = lookups_.pedByHandle.find(handle);
    return it == lookups_.pedByHandle.end() ? nullptr : &*it->second;
}

SimPed* World::pedByHandle(int32_t handle) {
    return const_cast<SimPed*>(static_cast<const World*>(this)->pedByHandle(handle));
}

const SimPed* World::pedById(const std::string& id) const {
    if (id == "player") return &player;
    refreshPeds();
    ++lookups_.finds;
    const auto it = lookups_.pedById.find(id);
    return it == lookups_.pedById.end() ? nullptr : &*it->second;
}

SimPed* World::pedById(const std::string& id) { return const_cast<SimPed*>(static_cast<const World*>(this)->pedById(id)); }

std::vector<SimPed*> World::family(const std::string& name) {
    refreshPeds();
    std::vector<SimPed*> copies;
    if (const auto it = lookups_.family.find(name); it != lookups_.family.end()) {
        for (const PedRef ped : it->second) copies.push_back(&*ped);
    }
    return copies;
}

std::vector<const SimPed*> World::family(const std::string& name) const {
    const std::vector<SimPed*> copies = const_cast<World*>(this)->family(name);
    return {copies.begin(), copies.end()};
}

bool World::nameTaken(const std::string& name) const {
    refreshPeds();
    return lookups_.pedById.count(name) || lookups_.family.count(name);
}

// Only the length is compared. The maps hold positions rather than pointers, because a growing
// vector moves its elements.
void World::refreshVehicles() const {
    Lookups& l = lookups_;
    if (l.vehicleCount == vehicles.size()) return;
    l.vehicleByHandle.clear();
    l.vehicleById.clear();
    for (size_t i = 0; i < vehicles.size(); ++i) {
        l.vehicleByHandle[vehicles[i].handle] = i;
        l.vehicleById[vehicles[i].id] = i;
    }
    l.vehicleCount = vehicles.size();
    l.recordsIndexed += vehicles.size();
}

void World::addVehicle(SimVehicle vehicle) {
    refreshVehicles();
    // Before the push, size() is the position the vehicle will take, and its handle and id must be
    // read before the move.
    lookups_.vehicleByHandle[vehicle.handle] = vehicles.size();
    lookups_.vehicleById[vehicle.id] = vehicles.size();
    vehicles.push_back(std::move(vehicle));
    lookups_.vehicleCount = vehicles.size();
}

// The pointer leads into a vector, so a later addVehicle may invalidate it.
const SimVehicle* World::vehicleByHandle(int32_t handle) const {
    refreshVehicles();
    ++lookups_.finds;
    const auto it = lookups_.vehicleByHandle.find(handle);
    return it == lookups_.vehicleByHandle.end() ? nullptr : &vehicles[it->second];
}

const SimVehicle* World::vehicleById(const std::string& id) const {
    refreshVehicles();
    ++lookups_.finds;
    const auto it = lookups_.vehicleById.find(id);
    return it == lookups_.vehicleById.end() ? nullptr : &vehicles[it->second];
}

SimVehicle* World::vehicleById(const std::string& id) {
    return const_cast<SimVehicle*>(static_cast<const World*>(this)->vehicleById(id));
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
