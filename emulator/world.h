// The simulated world that the stand-in host answers the plug-in's questions from.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct SimPed {
    std::string id;
    std::string family;  // the id a timeline change addresses (the base id of copies)
    int32_t handle = 0;
    Point pos;
    uint32_t group = 0;
    uint32_t model = 0;
    bool human = true;
    bool dead = false;
    bool male = true;
    bool isPlayer = false;
    int32_t health = 200;
    int32_t maxHealth = 200;
    bool inCombat = false;
    std::set<std::string> combatWith;
    bool shooting = false;
    std::set<std::string> sees;
    std::set<std::string> seesInFront;
    std::set<std::string> combatSees;
    std::set<std::string> damagedBy;
    uint32_t causeOfDeath = 0;
    bool onScreen = false;
    std::optional<Point> impact;
    std::map<int32_t, uint32_t> weapons;  // attach point to weapon hash
    std::set<int32_t> tasks;
    float speed = 0.0f;
    std::string vehicle;  // vehicle id, empty for none
    bool inCover = false;
    bool reloading = false;
    bool swimming = false;
    bool sprinting = false;
    bool climbing = false;
    bool falling = false;
    bool jumping = false;
    bool inBoat = false;
    bool inTrain = false;
    bool onMount = false;
    bool ragdoll = false;
    bool melee = false;
    bool scriptedSpeech = false;
    bool speechDisabled = false;
    bool damagedNonAnimal = false;
    bool ambientSpeech = false;
    bool anySpeech = false;
    // Player only.
    int32_t index = 0;
    bool listed = true;
    bool listedLast = false;  // listed after the other peds instead of ahead of them
    std::string aimTarget;  // ped id, empty for none
};

struct SimVehicle {
    std::string id;
    int32_t handle = 0;
    Point pos;
    float speed = 0.0f;
};

struct GameRandom {
    enum class Mode { seeded, low, high, fixed };
    Mode mode = Mode::seeded;
    uint64_t seed = 1;
    int32_t value = 0;
    std::vector<int32_t> queue;
};

struct Readings {
    float wind = 0.0f;
    int32_t money = 0;
    bool missionFlag = false;
    bool utopia1Loaded = false;
    int32_t standing = 0;
    int32_t wantedLevel = 0;
    bool interiorScene = true;
    std::map<int32_t, std::set<uint32_t>> pressed;   // pad to controls held down
    std::map<int32_t, std::set<uint32_t>> disabled;  // pad to controls not enabled
    std::vector<Point> bullets;
    std::set<uint32_t> throwable;
};

// Ways a scenario can make the host misbehave, to prove the plug-in survives it.
struct HostFaults {
    std::set<uint64_t> nullResults;          // natives whose call hands back a null pointer
    std::set<uint64_t> unknownNatives;       // natives the host claims not to know
    bool nullGlobal = false;                 // getGlobalPtr hands back null
    std::optional<int32_t> reportedPedCount;  // what worldGetAllPeds claims, whatever it wrote
};

struct World {
    SimPed player;
    std::vector<SimPed> peds;  // in the order the game lists them, after the player
    std::vector<SimVehicle> vehicles;
    Readings readings;
    GameRandom random;
    std::vector<int32_t> crtQueue;
    HostFaults faults;
    int32_t nextPedSerial = 0;  // handles are never reused within a run

    // Lookups by handle and by id take constant time: every native on a ped asks one, and a
    // crowd of a thousand would otherwise cost a million comparisons a tick.
    const SimPed* pedByHandle(int32_t handle) const;
    SimPed* pedByHandle(int32_t handle);
    const SimPed* pedById(const std::string& id) const;
    // Appends a ped to the list, keeping the lookups in step.
    void addPed(SimPed ped);
    // Rebuilds the lookups; called after peds leave the list.
    void reindexPeds() const;
    const SimVehicle* vehicleByHandle(int32_t handle) const;
    const SimVehicle* vehicleById(const std::string& id) const;
    // Handle of a ped id ("player" for the player), 0 when unknown.
    int32_t handleOf(const std::string& id) const;
    std::string idOf(int32_t handle) const;
    // The records the lookups have touched so far: one per find in an index, every ped each
    // time the index is built, every vehicle a scan passes. The load tests hold it to the
    // lookups asked for, whatever the size of the crowd.
    uint64_t lookupWork() const { return lookupWork_; }

private:
    // A list changed behind the lookups' back (a test clearing it, say) shows in its length or
    // its last handle, since handles are never reused.
    bool lookupsStale() const;
    mutable std::unordered_map<int32_t, size_t> pedIndexByHandle_;
    mutable std::unordered_map<std::string, size_t> pedIndexById_;
    mutable size_t indexedCount_ = 0;
    mutable int32_t indexedLastHandle_ = 0;
    mutable uint64_t lookupWork_ = 0;
};

constexpr int32_t kPlayerHandle = 0x10;
constexpr int32_t kFirstPedHandle = 0x100;
constexpr int32_t kFirstVehicleHandle = 0x4000;

}  // namespace sim
