#include "emulator/natives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "emulator/joaat.h"
#include "emulator/stand_in.h"

namespace sim {

namespace {

int32_t argInt(const NativeArgs& a, size_t i) { return static_cast<int32_t>(static_cast<uint32_t>(a[i])); }
uint32_t argWord(const NativeArgs& a, size_t i) { return static_cast<uint32_t>(a[i]); }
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

void putInt(uint64_t* r, int32_t v) { r[0] = static_cast<uint32_t>(v); }
void putBool(uint64_t* r, bool v) { r[0] = v ? 1 : 0; }
uint64_t floatCell(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
void putFloat(uint64_t* r, float v) { r[0] = floatCell(v); }

const SimPed* ped(StandIn& h, const NativeArgs& a, size_t i = 0) { return h.world().pedByHandle(argInt(a, i)); }

// A yes/no property of the ped named by the first argument; unknown handles answer no.
template <bool SimPed::*Field>
void pedFlag(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && p->*Field);
}

bool inSet(const std::set<std::string>& ids, StandIn& h, int32_t handle) {
    const std::string id = h.world().idOf(handle);
    return !id.empty() && ids.count(id);
}

template <std::set<std::string> SimPed::*Field>
void pedRelation(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && inSet(p->*Field, h, argInt(a, 1)));
}

bool inCombatWithAnyone(const SimPed& p) { return p.inCombat || !p.combatWith.empty(); }

float distance(const Point& a, const Point& b, bool useZ) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = useZ ? a.z - b.z : 0.0f;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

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
    for (size_t i = 0; i < 256; ++i) {
        const char c = p[i];
        if (c == '\0') return true;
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
void wantedLevel(StandIn& h, const NativeArgs& a, uint64_t* r) {
    putInt(r, argInt(a, 0) == h.world().player.index ? h.world().readings.wantedLevel : 0);
}

void scriptLoaded(StandIn& h, const NativeArgs& a, uint64_t* r) {
    std::string name;
    if (!readText(h, a[0], name, "the script name")) return;
    putBool(r, name == "utopia1" && h.world().readings.utopia1Loaded);
}

void hashKey(StandIn& h, const NativeArgs& a, uint64_t* r) {
    std::string text;
    if (!readText(h, a[0], text, "the text to hash")) return;
    putInt(r, static_cast<int32_t>(joaat(text)));
}

void randomInt(StandIn& h, const NativeArgs& a, uint64_t* r) { putInt(r, h.gameRandom(argInt(a, 0), argInt(a, 1))); }

void entityCoords(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const Point p = entityPos(h, argInt(a, 0));
    r[0] = floatCell(p.x);
    r[1] = floatCell(p.y);
    r[2] = floatCell(p.z);
}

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

void inCombat(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    if (!p) return putBool(r, false);
    const int32_t target = argInt(a, 1);
    putBool(r, target == 0 ? inCombatWithAnyone(*p) : inSet(p->combatWith, h, target));
}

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
void vehicleUsing(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    const SimVehicle* v = p && !p->vehicle.empty() ? h.world().vehicleById(p->vehicle) : nullptr;
    putInt(r, v ? v->handle : 0);
}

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
    const int32_t target = player.aimTarget.empty() ? 0 : h.world().handleOf(player.aimTarget);
    *out = target;
    putBool(r, argInt(a, 0) == player.index && target != 0);
}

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

void controlEnabled(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const auto& disabled = h.world().readings.disabled;
    auto it = disabled.find(argInt(a, 0));
    putBool(r, !(it != disabled.end() && it->second.count(argWord(a, 1))));
}

// The speech-playing queries also answer yes while the player is speaking after a request.
template <bool SimPed::*Forced>
void speechPlaying(StandIn& h, const NativeArgs& a, uint64_t* r) {
    const SimPed* p = ped(h, a);
    putBool(r, p && (p->*Forced || (p == &h.world().player && h.playerSpeaking())));
}

void clearDamagedNonAnimal(StandIn& h, const NativeArgs& a, uint64_t*) {
    if (SimPed* p = h.world().pedByHandle(argInt(a, 0))) p->damagedNonAnimal = false;
}

void speech(StandIn& h, const NativeArgs& a, uint64_t* r) {
    h.recordSpeech(argInt(a, 0), a[1]);
    putBool(r, true);
}

const NativeDef kNatives[] = {
    {0x0361096D6CE4372C, "CLEAR_PLAYER_HAS_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED", 1, "Player player", "void", clearDamagedNonAnimal},
    {0x096275889B8E0EE0, "PLAYER_PED_ID", 0, "", "Ped", playerPedId},
    {0x0BE7F4E3CDBAFB28, "GET_DISTANCE_BETWEEN_COORDS", 7, "float x1, float y1, float z1, float x2, float y2, float z2, BOOL useZ", "float", distanceBetween},
    {0x0C02DABFA3B98176, "_MONEY_GET_CASH_BALANCE", 0, "", "int", cash},
    {0x12534C348C6CB68B, "IS_PED_A_PLAYER", 1, "Ped ped", "BOOL", isPlayer},
    {0x15D757606D170C3C, "GET_ENTITY_MAX_HEALTH", 2, "Entity entity, BOOL p1", "int", maxHealth},
    {0x16C8D205DD5A2E90, "HAS_PLAYER_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED", 1, "Player player", "BOOL", pedFlag<&SimPed::damagedNonAnimal>},
    {0x16FFE42AB2D2DC59, "GET_PED_CAUSE_OF_DEATH", 1, "Ped ped", "Hash", causeOfDeath},
    {0x1CEA6BFDF248E5D9, "IS_CONTROL_ENABLED", 2, "int control, Hash action", "BOOL", controlEnabled},
    {0x217E9DC48139933D, "PLAYER_ID", 0, "", "Player", playerId},
    {0x24B100C68C645951, "IS_PED_RELOADING", 1, "Ped ped", "BOOL", pedFlag<&SimPed::reloading>},
    {0x2E0E1C2B4F6CB339, "IS_PED_IN_ANY_BOAT", 1, "Ped ped", "BOOL", pedFlag<&SimPed::inBoat>},
    {0x30E7C16B12DA8211, "_IS_WEAPON_THROWABLE", 1, "Hash weaponHash", "BOOL", weaponThrowable},
    {0x3317DEDB88C95038, "IS_PED_DEAD_OR_DYING", 2, "Ped ped, BOOL p1", "BOOL", deadOrDying},
    {0x34616828CD07F1A1, "IS_PED_SHOOTING", 1, "Ped ped", "BOOL", pedFlag<&SimPed::shooting>},
    {0x3A87E44BB9A01D54, "GET_CURRENT_PED_WEAPON", 5, "Ped ped, Hash* weaponHash, BOOL p2, int attachPoint, BOOL p4", "BOOL", currentWeapon},
    {0x4200F14D6F840A9A, "IS_INTERIOR_SCENE", 0, "", "BOOL", interiorScene},
    {0x460BC76A0E10655E, "IS_PED_ON_MOUNT", 1, "Ped ped", "BOOL", pedFlag<&SimPed::onMount>},
    {0x47E4E977581C5B55, "IS_PED_RAGDOLL", 1, "Ped ped", "BOOL", pedFlag<&SimPed::ragdoll>},
    {0x4859F1FC66A6278E, "IS_PED_IN_COMBAT", 2, "Ped ped, Ped target", "BOOL", inCombat},
    {0x4E209B2C1EAD5159, "IS_PED_IN_MELEE_COMBAT", 1, "Ped ped", "BOOL", pedFlag<&SimPed::melee>},
    {0x4F67E8ECA7D3F667, "GET_GAME_TIMER", 0, "", "int", gameTimer},
    {0x53E8CB4F48BFE623, "IS_PED_CLIMBING", 1, "Ped ped", "BOOL", pedFlag<&SimPed::climbing>},
    {0x57E457CD2C0FC168, "IS_PED_SPRINTING", 1, "Ped ped", "BOOL", pedFlag<&SimPed::sprinting>},
    {0x6094AD011A2EA87D, "GET_VEHICLE_PED_IS_USING", 1, "Ped ped", "Vehicle", vehicleUsing},
    {0x60DFD0691A170B88, "IS_PED_IN_COVER", 3, "Ped ped, BOOL p1, BOOL p2", "BOOL", pedFlag<&SimPed::inCover>},
    {0x613C15D5D8DB781F, "IS_ENTITY_ON_SCREEN", 1, "Entity entity", "BOOL", pedFlag<&SimPed::onScreen>},
    {0x68772DB2B2526F9F, "IS_ANY_HOSTILE_PED_NEAR_POINT", 5, "Ped ped, float x, float y, float z, float radius", "BOOL", hostileNearPoint},
    {0x6C4D0409BA1A2BC2, "GET_PED_LAST_WEAPON_IMPACT_COORD", 2, "Ped ped, Vector3* coords", "BOOL", lastImpact},
    {0x6D9F5FAA7488BA46, "IS_PED_MALE", 1, "Ped ped", "BOOL", pedFlag<&SimPed::male>},
    {0x6F972C1AB75A1ED0, "IS_PED_IN_ANY_TRAIN", 1, "Ped ped", "BOOL", pedFlag<&SimPed::inTrain>},
    {0x729072355FA39EC9, "IS_ANY_SPEECH_PLAYING", 1, "Ped ped", "BOOL", speechPlaying<&SimPed::anySpeech>},
    {0x7B6E7BEC1143AC86, "HAS_ENTITY_BEEN_DAMAGED_BY_ENTITY", 4, "Entity entity1, Entity entity2, BOOL p2, BOOL p3", "BOOL", pedRelation<&SimPed::damagedBy>},
    {0x7DBDD04862D95F04, "GET_PED_RELATIONSHIP_GROUP_HASH", 1, "Ped ped", "Hash", relationshipGroup},
    {0x82368787EA73C0F7, "GET_ENTITY_HEALTH", 1, "Entity entity", "int", health},
    {0x8E04FEDD28D42462, "PLAY_PED_AMBIENT_SPEECH_NATIVE", 2, "Ped speaker, Any* params", "BOOL", speech},
    {0x9072C8B49907BFAD, "IS_AMBIENT_SPEECH_PLAYING", 1, "Ped ped", "BOOL", speechPlaying<&SimPed::ambientSpeech>},
    {0x932C2D096A2C3FFF, "IS_AMBIENT_SPEECH_DISABLED", 1, "Ped ped", "BOOL", pedFlag<&SimPed::speechDisabled>},
    {0x9DE327631295B4C2, "IS_PED_SWIMMING", 1, "Ped ped", "BOOL", pedFlag<&SimPed::swimming>},
    {0xA6817C110B830EAD, "GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", 2, "Player player, Entity* entity", "BOOL", freeAimTarget},
    {0xA86D5F069399F44D, "GET_ENTITY_COORDS", 3, "Entity entity, BOOL alive, BOOL realCoords", "Vector3", entityCoords},
    {0xABC532F9098BFD9D, "GET_PLAYER_WANTED_LEVEL", 1, "Player player", "int", wantedLevel},
    {0xB0760331C7AA4155, "GET_IS_TASK_ACTIVE", 2, "Ped ped, int taskIndex", "BOOL", taskActive},
    {0xB15CD1CF58771DE1, "GET_MISSION_FLAG", 0, "", "BOOL", missionFlag},
    {0xB980061DA992779D, "IS_PED_HUMAN", 1, "Ped ped", "BOOL", pedFlag<&SimPed::human>},
    {0xC652FD308772D79E, "IS_BULLET_IN_AREA", 5, "float p0, float p1, float p2, float p3, BOOL p4", "BOOL", bulletInArea},
    {0xC9D55B1A358A5BF7, "IS_PED_MODEL", 2, "Ped ped, Hash modelHash", "BOOL", pedModelIs},
    {0xCC9AA18DCC7084F4, "IS_SCRIPTED_SPEECH_PLAYING", 1, "Any p0", "BOOL", pedFlag<&SimPed::scriptedSpeech>},
    {0xCEDABC5900A0BF97, "IS_PED_JUMPING", 1, "Ped ped", "BOOL", pedFlag<&SimPed::jumping>},
    {0xD53343AA4FB7DD28, "GET_RANDOM_INT_IN_RANGE", 2, "int startRange, int endRange", "int", randomInt},
    {0xDA76A9F39210D365, "GET_ENTITY_MODEL", 1, "Entity entity", "Hash", entityModel},
    {0xE88F19660651D566, "HAS_ENTITY_CLEAR_LOS_TO_ENTITY_IN_FRONT", 3, "Entity entity1, Entity entity2, int traceType", "BOOL", pedRelation<&SimPed::seesInFront>},
    {0xE97BD36574F8B0A6, "HAS_SCRIPT_LOADED", 1, "const char* scriptName", "BOOL", scriptLoaded},
    {0xEAD42DE3610D0721, "CAN_PED_IN_COMBAT_SEE_TARGET", 2, "Ped ped, Ped target", "BOOL", pedRelation<&SimPed::combatSees>},
    {0xF3A21BCD95725A4A, "IS_CONTROL_PRESSED", 2, "int control, Hash action", "BOOL", controlPressed},
    {0xFB6BA510A533DF81, "GET_ENTITY_SPEED", 1, "Entity entity", "float", entitySpeed},
    {0xFB92A102F1C4DFA3, "IS_PED_FALLING", 1, "Ped ped", "BOOL", pedFlag<&SimPed::falling>},
    {0xFCDFF7B72D23A1AC, "HAS_ENTITY_CLEAR_LOS_TO_ENTITY", 3, "Entity entity1, Entity entity2, int traceType", "BOOL", pedRelation<&SimPed::sees>},
    {0xFD340785ADF8CFB7, "GET_HASH_KEY", 1, "const char* string", "Hash", hashKey},
    {0xFFB7E74E041150A4, "GET_WIND_SPEED", 0, "", "float", windSpeed},
};

}  // namespace

const NativeDef* findNative(uint64_t hash) {
    for (const NativeDef& def : kNatives) {
        if (def.hash == hash) return &def;
    }
    return nullptr;
}

std::span<const NativeDef> allNatives() { return kNatives; }

}  // namespace sim
