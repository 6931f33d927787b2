#include "emulator/natives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "emulator/joaat.h"
#include "emulator/stand_in.h"

namespace sim {

namespace {

// Only the low 32 bits count: a cell whose lower half is 0xFFFFFFFF reads as -1, whatever the
// upper half holds.
int32_t argInt(const NativeArgs& a, size_t i) { return static_cast<int32_t>(static_cast<uint32_t>(a[i])); }
uint32_t argWord(const NativeArgs& a, size_t i) { return static_cast<uint32_t>(a[i]); }
// A float travels as its bit pattern, not as a converted number: 0x3F800000 reads as 1.0. memcpy
// moves the bits without breaking the aliasing rules.
float argFloat(const NativeArgs& a, size_t i) {
    const uint32_t bits = static_cast<uint32_t>(a[i]);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
template <typename T>
T* argPtr(const NativeArgs& a, size_t i) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(a[i]));
}

// The step through uint32_t keeps the upper half zero: -1 is stored as 0x00000000FFFFFFFF, not
// sign-extended.
void putInt(uint64_t* r, int32_t v) { r[0] = static_cast<uint32_t>(v); }
void putBool(uint64_t* r, bool v) { r[0] = v ? 1 : 0; }
uint64_t floatCell(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
void putFloat(uint64_t* r, float v) { r[0] = floatCell(v); }

// The result may be null, so a handler must test it before reading a field.
const SimPed* ped(StandIn& h, const NativeArgs& a, size_t i = 0) { return h.world().pedByHandle(argInt(a, i)); }

// A yes/no property of the ped named by the first argument; unknown handles answer no.
template <bool SimPed::*Field>
void pedFlag(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && p->*Field);
}

// The sets hold text ids, not handles, so the handle is translated first. One with no id belongs
// to no set.
bool inSet(const std::set<std::string>& ids, StandIn& h, int32_t handle) {
    const std::string id = h.world().idOf(handle);
    return !id.empty() && ids.count(id);
}

// The set belongs to the ped in the first argument and is searched for the one in the second, so
// the order matters: that a sees b does not mean that b sees a.
template <std::set<std::string> SimPed::*Field>
void pedRelation(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && inSet(p->*Field, h, argInt(a, 1)));
}

// Either sign is enough: the flag covers a fight with no named opponent, and a named opponent
// counts without the flag.
bool inCombatWithAnyone(const SimPed& p) { return p.inCombat || !p.combatWith.empty(); }

// Without useZ the height is left out: (0, 0, 0) and (3, 4, 12) are 5 apart on the flat and 13
// apart in full.
float distance(const Point& a, const Point& b, bool useZ) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = useZ ? a.z - b.z : 0.0f;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Peds are tried before vehicles, and a handle that is neither gets a default Point rather than a
// failure.
Point entityPos(StandIn& h, int32_t handle) {
    if (const SimPed* p = h.world().pedByHandle(handle)) return p->pos;
    if (const SimVehicle* v = h.world().vehicleByHandle(handle)) return v->pos;
    return Point{};
}

// A C text handed over by pointer; the host refuses anything that is not a short printable text.
bool readText(StandIn& h, uint64_t address, std::string& text, const char* what) {
    const char* p = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
    if (!p) {
        h.fail(std::string(what) + " is a null pointer");
        return false;
    }
    text.clear();
    // The terminating zero must be among the first 256 characters, so the longest text accepted
    // has 255.
    for (size_t i = 0; i < 256; ++i) {
        const char c = p[i];
        if (c == '\0') return true;
        // Bytes above 0x7E are refused whether char is signed or not: as signed values those from
        // 0x80 up are negative and fail the first test.
        if (c < 0x20 || c > 0x7E) break;
        text.push_back(c);
    }
    h.fail(std::string(what) + " is not a readable text");
    return false;
}

// --- Handlers

void gameTimer(StandIn& h, const NativeArgs&, uint64_t* r) { putInt(r, static_cast<int32_t>(h.gameTimer())); }
void playerPedId(StandIn& h, const NativeArgs&, uint64_t* r) { putInt(r, h.world().player.handle); }
void playerId(StandIn& h, const NativeArgs&, uint64_t* r) { putInt(r, h.world().player.index); }
void missionFlag(StandIn& h, const NativeArgs&, uint64_t* r) { putBool(r, h.world().readings.missionFlag); }
void windSpeed(StandIn& h, const NativeArgs&, uint64_t* r) { putFloat(r, h.world().readings.wind); }
void cash(StandIn& h, const NativeArgs&, uint64_t* r) { putInt(r, h.world().readings.money); }
void interiorScene(StandIn& h, const NativeArgs&, uint64_t* r) { putBool(r, h.world().readings.interiorScene); }
// Expects the player's index, as PLAYER_ID returns it, not the ped's handle. Any other index gets
// 0.
void wantedLevel(StandIn& h, const NativeArgs& a, uint64_t* r) {
    putInt(r, argInt(a, 0) == h.world().player.index ? h.world().readings.wantedLevel : 0);
}

// Only the exact name utopia1 can get a yes. If the text cannot be read, readText has already
// reported it and the result cell is left alone.
void scriptLoaded(StandIn& h, const NativeArgs& a, uint64_t* r) {
    std::string name;
    if (!readText(h, a[0], name, "the script name")) return;
    putBool(r, name == "utopia1" && h.world().readings.utopia1Loaded);
}

// joaat lower-cases A to Z, so "Arthur" and "arthur" give the same hash. The cast to a signed
// number keeps all 32 bits.
void hashKey(StandIn& h, const NativeArgs& a, uint64_t* r) {
    std::string text;
    if (!readText(h, a[0], text, "the text to hash")) return;
    putInt(r, static_cast<int32_t>(joaat(text)));
}

void randomInt(StandIn& h, const NativeArgs& a, uint64_t* r) { putInt(r, h.gameRandom(argInt(a, 0), argInt(a, 1))); }

// Fills three result cells, one for each coordinate, so the caller's results must have room for
// them.
void entityCoords(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const Point p = entityPos(h, argInt(a, 0));
    r[0] = floatCell(p.x);
    r[1] = floatCell(p.y);
    r[2] = floatCell(p.z);
}

// Arguments 0 to 2 are one point and 3 to 5 the other; a non-zero argument 6 makes height count.
void distanceBetween(StandIn&, const NativeArgs& a, uint64_t* r) {
    const Point p{argFloat(a, 0), argFloat(a, 1), argFloat(a, 2)};
    const Point q{argFloat(a, 3), argFloat(a, 4), argFloat(a, 5)};
    putFloat(r, distance(p, q, argInt(a, 6) != 0));
}

void entitySpeed(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const int32_t handle = argInt(a, 0);
    if (const SimPed* p = h.world().pedByHandle(handle)) return putFloat(r, p->speed);
    if (const SimVehicle* v = h.world().vehicleByHandle(handle)) return putFloat(r, v->speed);
    putFloat(r, 0.0f);
}

// Target 0 asks about a fight with anyone. A named target must be in this ped's own combatWith, so
// the inCombat flag alone does not give a yes for it.
void inCombat(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    if (!p) return putBool(r, false);
    const int32_t target = argInt(a, 1);
    putBool(r, target == 0 ? inCombatWithAnyone(*p) : inSet(p->combatWith, h, target));
}

// A ped counts as hostile when its own combatWith names the asker; the asker's list is not
// consulted. Dead peds are passed over, a distance equal to the radius still counts, and an asker
// without an id finds nobody.
void hostileNearPoint(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const Point centre{argFloat(a, 1), argFloat(a, 2), argFloat(a, 3)};
    const float radius = argFloat(a, 4);
    const std::string asker = h.world().idOf(argInt(a, 0));
    bool found = false;
    for (const SimPed& p : h.world().peds) {
        if (!p.dead && !asker.empty() && p.combatWith.count(asker) && distance(p.pos, centre, true) <= radius) found = true;
    }
    putBool(r, found);
}

// Measures in three dimensions with the edge included: at radius 5, a bullet 3 and 4 units off
// along two axes is inside.
void bulletInArea(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const Point centre{argFloat(a, 0), argFloat(a, 1), argFloat(a, 2)};
    const float radius = argFloat(a, 3);
    bool found = false;
    for (const Point& b : h.world().readings.bullets) {
        if (distance(b, centre, true) <= radius) found = true;
    }
    putBool(r, found);
}

void relationshipGroup(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putInt(r, p ? static_cast<int32_t>(p->group) : 0);
}
void entityModel(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putInt(r, p ? static_cast<int32_t>(p->model) : 0);
}
void pedModelIs(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && p->model == argWord(a, 1));
}
void health(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putInt(r, p ? p->health : 0);
}
void maxHealth(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putInt(r, p ? p->maxHealth : 0);
}
void deadOrDying(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && p->dead);
}
// The world's own player is recognised by its address, even with its isPlayer flag off; the flag
// lets other peds count as players too.
void isPlayer(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && (p->isPlayer || p == &h.world().player));
}
void causeOfDeath(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putInt(r, p ? static_cast<int32_t>(p->causeOfDeath) : 0);
}
void taskActive(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && p->tasks.count(argInt(a, 1)));
}
// The ped names its vehicle by id, so the id has to be turned into a handle. On foot, or with an
// id that matches no vehicle, the answer is 0.
void vehicleUsing(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    const SimVehicle* v = p && !p->vehicle.empty() ? h.world().vehicleById(p->vehicle) : nullptr;
    putInt(r, v ? v->handle : 0);
}

// Argument 3 is the key into the ped's weapons. A key with no weapon still answers yes and writes
// 0, while an unknown ped answers no and leaves the caller's cell as it was.
void currentWeapon(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    uint32_t* cell = argPtr<uint32_t>(a, 1);
    if (!cell) return h.fail("the weapon query was handed a null cell");
    if (!p) return putBool(r, false);
    auto it = p->weapons.find(argInt(a, 3));
    *cell = it == p->weapons.end() ? 0u : it->second;
    putBool(r, true);
}

void weaponThrowable(StandIn& h, const NativeArgs& a, uint64_t* r) {
    putBool(r, h.world().readings.throwable.count(argWord(a, 0)) != 0);
}

void freeAimTarget(StandIn& h, const NativeArgs& a, uint64_t* r) {
    int32_t* out = argPtr<int32_t>(a, 1);
    if (!out) return h.fail("the aim query was handed a null pointer");
    const SimPed& player = h.world().player;
    // The cell is written whatever the answer turns out to be, so an aim at nothing replaces an
    // older handle with 0. The answer is yes only for the player's own index and a target that is
    // not 0.
    const int32_t target = player.aimTarget.empty() ? 0 : h.world().handleOf(player.aimTarget);
    *out = target;
    putBool(r, argInt(a, 0) == player.index && target != 0);
}

// Each coordinate takes a 64-bit cell with the float's bits in its lower half, so the buffer must
// hold three cells, 24 bytes. With no impact recorded it is left untouched.
void lastImpact(StandIn& h, const NativeArgs& a, uint64_t* r) {
    uint64_t* out = argPtr<uint64_t>(a, 1);
    if (!out) return h.fail("the impact query was handed a null pointer");
    const SimPed* p = ped(h, a);
    if (!p || !p->impact) return putBool(r, false);
    out[0] = floatCell(p->impact->x);
    out[1] = floatCell(p->impact->y);
    out[2] = floatCell(p->impact->z);
    putBool(r, true);
}

void controlPressed(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const auto& pressed = h.world().readings.pressed;
    auto it = pressed.find(argInt(a, 0));
    putBool(r, it != pressed.end() && it->second.count(argWord(a, 1)));
}

// Controls count as enabled unless listed: a first argument with no entry in the map gives yes
// here, but no in controlPressed.
void controlEnabled(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const auto& disabled = h.world().readings.disabled;
    auto it = disabled.find(argInt(a, 0));
    putBool(r, !(it != disabled.end() && it->second.count(argWord(a, 1))));
}

// The speech-playing queries also answer yes while the player is speaking after a request.
template <bool SimPed::*Forced>
void speechPlaying(StandIn& h, const NativeArgs& a, uint64_t* r) {
    // Only the world's player gets the extra yes. IS_SCRIPTED_SPEECH_PLAYING goes through pedFlag
    // instead, so a speech request does not change its answer.
    const SimPed* p = ped(h, a);
    putBool(r, p && (p->*Forced || (p == &h.world().player && h.playerSpeaking())));
}

// Changes the world itself, so the matching HAS_PLAYER_DAMAGED query then answers no until the
// flag is set again. No result is written.
void clearDamagedNonAnimal(StandIn& h, const NativeArgs& a, uint64_t*) {
    if (SimPed* p = h.world().pedByHandle(argInt(a, 0))) p->damagedNonAnimal = false;
}

// The second argument is passed on as the whole 64-bit cell, not cut to 32 bits. The plug-in gets
// a yes whatever recordSpeech makes of the request.
void speech(StandIn& h, const NativeArgs& a, uint64_t* r) {
    h.recordSpeech(argInt(a, 0), a[1]);
    putBool(r, true);
}

// A game function added to the plug-in needs an entry here, or the build stops at the assertion
// below. The order is free for lookups, as kByHash sorts its own copy, but allNatives shows it.
constexpr NativeDef kNatives[] = {
    {"CLEAR_PLAYER_HAS_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED", clearDamagedNonAnimal},
    {"PLAYER_PED_ID", playerPedId},
    {"GET_DISTANCE_BETWEEN_COORDS", distanceBetween},
    {"_MONEY_GET_CASH_BALANCE", cash},
    {"IS_PED_A_PLAYER", isPlayer},
    {"GET_ENTITY_MAX_HEALTH", maxHealth},
    {"HAS_PLAYER_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED", pedFlag<&SimPed::damagedNonAnimal>},
    {"GET_PED_CAUSE_OF_DEATH", causeOfDeath},
    {"IS_CONTROL_ENABLED", controlEnabled},
    {"PLAYER_ID", playerId},
    {"IS_PED_RELOADING", pedFlag<&SimPed::reloading>},
    {"IS_PED_IN_ANY_BOAT", pedFlag<&SimPed::inBoat>},
    {"_IS_WEAPON_THROWABLE", weaponThrowable},
    {"IS_PED_DEAD_OR_DYING", deadOrDying},
    {"IS_PED_SHOOTING", pedFlag<&SimPed::shooting>},
    {"GET_CURRENT_PED_WEAPON", currentWeapon},
    {"IS_INTERIOR_SCENE", interiorScene},
    {"IS_PED_ON_MOUNT", pedFlag<&SimPed::onMount>},
    {"IS_PED_RAGDOLL", pedFlag<&SimPed::ragdoll>},
    {"IS_PED_IN_COMBAT", inCombat},
    {"IS_PED_IN_MELEE_COMBAT", pedFlag<&SimPed::melee>},
    {"GET_GAME_TIMER", gameTimer},
    {"IS_PED_CLIMBING", pedFlag<&SimPed::climbing>},
    {"IS_PED_SPRINTING", pedFlag<&SimPed::sprinting>},
    {"GET_VEHICLE_PED_IS_USING", vehicleUsing},
    {"IS_PED_IN_COVER", pedFlag<&SimPed::inCover>},
    {"IS_ENTITY_ON_SCREEN", pedFlag<&SimPed::onScreen>},
    {"IS_ANY_HOSTILE_PED_NEAR_POINT", hostileNearPoint},
    {"GET_PED_LAST_WEAPON_IMPACT_COORD", lastImpact},
    {"IS_PED_MALE", pedFlag<&SimPed::male>},
    {"IS_PED_IN_ANY_TRAIN", pedFlag<&SimPed::inTrain>},
    {"IS_ANY_SPEECH_PLAYING", speechPlaying<&SimPed::anySpeech>},
    {"HAS_ENTITY_BEEN_DAMAGED_BY_ENTITY", pedRelation<&SimPed::damagedBy>},
    {"GET_PED_RELATIONSHIP_GROUP_HASH", relationshipGroup},
    {"GET_ENTITY_HEALTH", health},
    {"PLAY_PED_AMBIENT_SPEECH_NATIVE", speech},
    {"IS_AMBIENT_SPEECH_PLAYING", speechPlaying<&SimPed::ambientSpeech>},
    {"IS_AMBIENT_SPEECH_DISABLED", pedFlag<&SimPed::speechDisabled>},
    {"IS_PED_SWIMMING", pedFlag<&SimPed::swimming>},
    {"GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", freeAimTarget},
    {"GET_ENTITY_COORDS", entityCoords},
    {"GET_PLAYER_WANTED_LEVEL", wantedLevel},
    {"GET_IS_TASK_ACTIVE", taskActive},
    {"GET_MISSION_FLAG", missionFlag},
    {"IS_PED_HUMAN", pedFlag<&SimPed::human>},
    {"IS_BULLET_IN_AREA", bulletInArea},
    {"IS_PED_MODEL", pedModelIs},
    {"IS_SCRIPTED_SPEECH_PLAYING", pedFlag<&SimPed::scriptedSpeech>},
    {"IS_PED_JUMPING", pedFlag<&SimPed::jumping>},
    {"GET_RANDOM_INT_IN_RANGE", randomInt},
    {"GET_ENTITY_MODEL", entityModel},
    {"HAS_ENTITY_CLEAR_LOS_TO_ENTITY_IN_FRONT", pedRelation<&SimPed::seesInFront>},
    {"HAS_SCRIPT_LOADED", scriptLoaded},
    {"CAN_PED_IN_COMBAT_SEE_TARGET", pedRelation<&SimPed::combatSees>},
    {"IS_CONTROL_PRESSED", controlPressed},
    {"GET_ENTITY_SPEED", entitySpeed},
    {"IS_PED_FALLING", pedFlag<&SimPed::falling>},
    {"HAS_ENTITY_CLEAR_LOS_TO_ENTITY", pedRelation<&SimPed::sees>},
    {"GET_HASH_KEY", hashKey},
    {"GET_WIND_SPEED", windSpeed},
};

// Each comparison adds 0 or 1, so the sum is the number of entries for the row: 0 means a missing
// handler, 2 a duplicate.
constexpr int handlersOf(size_t row) {
    int handlers = 0;
    for (const NativeDef& def : kNatives) handlers += def.row == row;
    return handlers;
}

template <size_t... Row>
constexpr bool everyRowAnsweredOnce(std::index_sequence<Row...>) {
    // Each row gets its own RowCheck with the row's name among the template arguments, and the
    // fold holds only when every row does.
    return (RowCheck<nameOfRow<Row>(), Named{"the stand-in has one handler for it"}, handlersOf(Row) == 1>::holds && ...);
}
static_assert(everyRowAnsweredOnce(std::make_index_sequence<kGameFunctionCount>()));

// The handlers by hash, for a search in halves: the stand-in looks one up at every call.
struct ByHash {
    uint64_t hash;
    const NativeDef* def;
};
// Sorted at compile time in ascending order, which the binary search in findNative relies on. The
// entries point back into kNatives, so nothing else is copied.
constexpr std::array<ByHash, std::size(kNatives)> kByHash = [] {
    std::array<ByHash, std::size(kNatives)> byHash{};
    for (size_t i = 0; i < byHash.size(); ++i) byHash[i] = {kNatives[i].function().hash, &kNatives[i]};
    std::sort(byHash.begin(), byHash.end(), [](const ByHash& a, const ByHash& b) { return a.hash < b.hash; });
    return byHash;
}();

}  // namespace

const NativeDef* findNative(uint64_t hash) {
    const auto it = std::lower_bound(kByHash.begin(), kByHash.end(), hash,
                                     [](const ByHash& entry, uint64_t wanted) { return entry.hash < wanted; });
    // lower_bound stops at the first hash not below the wanted one, which may be a larger one or
    // the end, so equality must be checked. With hashes 10, 20 and 30, a search for 15 stops at 20
    // and returns null.
    return it != kByHash.end() && it->hash == hash ? it->def : nullptr;
}

std::span<const NativeDef> allNatives() { return kNatives; }

}  // namespace sim
