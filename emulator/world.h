// The simulated world that the stand-in host answers the plug-in's questions from.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

constexpr int32_t kPlayerHandle = 0x10;
constexpr int32_t kFirstPedHandle = 0x100;
constexpr int32_t kFirstVehicleHandle = 0x4000;

// Handles are never reused within a run and never shared: the first peds take 0x100 up to
// just below 0x4000, vehicles take 0x4000 up, and peds beyond the first ones carry on after
// the handles handed out so far. Every handle stays a positive 32-bit value.
struct HandleSpace {
    static constexpr int32_t kPedsBelowVehicles = (kFirstVehicleHandle - kFirstPedHandle) / 4;
    static constexpr int64_t kLastHandle = INT32_MAX - 3;

    int32_t pedsGiven = 0;
    int64_t nextShared = kFirstVehicleHandle;  // the next handle after the first peds' range

    // Empty once the handles have run out.
    std::optional<int32_t> forPed();
    std::optional<int32_t> forVehicle();

private:
    std::optional<int32_t> shared();
};

struct World {
    SimPed player;
    // In the order the game lists them, after the player; a list, so a ped leaves it at once
    // and the others stay where they are.
    std::list<SimPed> peds;
    std::vector<SimVehicle> vehicles;
    Readings readings;
    GameRandom random;
    std::vector<int32_t> crtQueue;
    HostFaults faults;
    HandleSpace handles;

    // Lookups by handle, id and family take constant time: every native on a ped asks one,
    // and a crowd of a thousand would otherwise cost a million comparisons a tick.
    const SimPed* pedByHandle(int32_t handle) const;
    SimPed* pedByHandle(int32_t handle);
    const SimPed* pedById(const std::string& id) const;
    SimPed* pedById(const std::string& id);
    // The copies listed under a family (the base id of copies, or a lone ped's own id), in
    // list order; empty when none.
    std::vector<SimPed*> family(const std::string& name);
    std::vector<const SimPed*> family(const std::string& name) const;
    // Whether a listed ped answers to `name`, as its id or as its family.
    bool nameTaken(const std::string& name) const;
    // Appends a ped to the list, keeping the lookups in step; the ped as listed.
    SimPed& addPed(SimPed ped);
    // Takes the ped of that id, or every copy of that family, off the list, and every
    // reference other peds hold to them; false when no ped answers to the name.
    bool removePeds(const std::string& name);
    // Makes the ids `ped` refers to (combat_with, sees, ..., the aim target) known to
    // removePeds; called whenever those change.
    void noteReferences(const SimPed& ped);

    void addVehicle(SimVehicle vehicle);
    const SimVehicle* vehicleByHandle(int32_t handle) const;
    const SimVehicle* vehicleById(const std::string& id) const;
    SimVehicle* vehicleById(const std::string& id);
    // Handle of a ped id ("player" for the player), 0 when unknown.
    int32_t handleOf(const std::string& id) const;
    std::string idOf(int32_t handle) const;

    // Peds and vehicles the lookups were built from since this world was made or copied: the
    // work they took, which grows with the lists and not with the changes made to them.
    uint64_t recordsIndexed() const { return lookups_.recordsIndexed; }
    // The records the lookups have touched so far: every ped and vehicle indexed, and one per
    // find. The load tests hold it to the lookups asked for, whatever the size of the crowd.
    uint64_t lookupWork() const { return lookups_.recordsIndexed + lookups_.finds; }

private:
    using PedRef = std::list<SimPed>::iterator;
    struct Lookups {
        Lookups() = default;
        // A copy's peds live in another list: it builds its own lookups on first use.
        Lookups(const Lookups&) {}
        Lookups& operator=(const Lookups&) {
            *this = Lookups();
            return *this;
        }
        Lookups(Lookups&&) = default;
        Lookups& operator=(Lookups&&) = default;

        std::unordered_map<int32_t, PedRef> pedByHandle;
        std::unordered_map<std::string, PedRef> pedById;
        std::unordered_map<std::string, std::vector<PedRef>> family;
        std::unordered_map<std::string, std::unordered_set<int32_t>> referredToBy;  // id to the handles of peds naming it
        std::unordered_map<int32_t, size_t> vehicleByHandle;
        std::unordered_map<std::string, size_t> vehicleById;
        bool pedsBuilt = false;
        size_t pedCount = 0;
        int32_t lastPedHandle = 0;
        size_t vehicleCount = 0;
        uint64_t recordsIndexed = 0;
        uint64_t finds = 0;
    };

    // A list changed behind the lookups' back (a test clearing it, say) shows in its length or
    // its last handle, since handles are never reused.
    bool pedLookupsStale() const;
    void refreshPeds() const;
    void refreshVehicles() const;
    void index(PedRef ped) const;
    void registerReferences(const SimPed& ped) const;
    void forget(PedRef ped, bool wholeFamily);
    void dropReferencesTo(const std::string& id);

    mutable Lookups lookups_;
};

}  // namespace sim
