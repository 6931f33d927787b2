/*
 * Turns the JSON text of a scenario into a Scenario and applies its timeline entries to a World.
 * parseScenario reads vehicles, then peds, then the player, because a reference is looked up in
 * the world built so far; it then rehearses the timeline on a scratch copy, so an entry may name a
 * ped that an earlier one added. applyChanges sends an entry through the same applyEntry, without
 * warnings, against the world it is given. The first fault ends the reading with a ScenarioError.
 * An absent optional field leaves its target untouched, so the same readers serve the initial
 * state and later changes.
 */
#include "scenario/scenario.h"

#include <cmath>
#include <set>

#include "emulator/joaat.h"
#include "emulator/hex_text.h"
#include "host/game_functions.h"
#include "scenario/known_names.h"
#include "scenario/nearest_name.h"
#include "scenario/scenario_checks.h"
#include "scenario/strict_json.h"

namespace sim {

using nlohmann::json;

namespace {

// Readers have no error result: what they refuse leaves by this exception, so a caller may use a
// value as soon as it is returned.
[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw ScenarioError(path, message);
}

[[noreturn]] void expected(const std::string& path, const std::string& what, const json& got) {
    fail(path, "expected " + what + ", got " + writtenValue(got));
}

// Walks the fields of one object, refusing any that nobody asked for.
class Fields {
public:
    // Keeps a reference to the object, not a copy, so the JSON must outlive the reader. The type
    // is checked here because the lookups and the walk in rejectUnknown take an object for
    // granted.
    Fields(const json& object, std::string path) : object_(object), path_(std::move(path)) {
        if (!object_.is_object()) expected(path_, "an object", object_);
    }

    // Asking is what makes a key known, even when the object does not hold it. A null pointer
    // means the key is absent; a JSON null comes back as a value, which fields such as "impact"
    // and "vehicle" take as an order to clear.
    const json* get(const std::string& key) {
        known_.insert(key);
        auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }
    const json& require(const std::string& key) {
        const json* value = get(key);
        if (!value) fail(path_, "missing required field \"" + key + "\"");
        return *value;
    }
    std::string at(const std::string& key) const { return path_ + "." + key; }
    const std::string& path() const { return path_; }

    // Call this after the last get: a key that is asked for later would be reported here as
    // unknown. It throws at the first such key.
    void rejectUnknown() const {
        for (auto it = object_.begin(); it != object_.end(); ++it) {
            if (!known_.count(it.key())) fail(memberPath(path_, it.key()), "unknown field");
        }
    }

private:
    const json& object_;
    std::string path_;
    std::set<std::string> known_;
};

// What reading one part of a scenario needs: the world as it stands at that moment, to catch
// references to peds and vehicles that do not exist, and where warnings go (nowhere while a
// run applies a timeline entry: it was read, and warned of, at load).
struct Reading {
    World& world;
    std::vector<ScenarioWarning>* warnings;
    HashNames* names = nullptr;  // the names the file gives hashes, at load

    void warn(const std::string& path, const std::string& message) const {
        if (warnings) warnings->push_back({path, message});
    }
    // The names go in by emplace, so when two spellings share a hash the first one read is kept.
    void name(uint32_t hash, const std::string& written) const {
        if (names) names->emplace(hash, written);
    }
    // The same part read again for another ped (a copy, a family member) warns no more.
    Reading quiet() const { return {world, nullptr, names}; }
};

bool readBool(const json& v, const std::string& path) {
    if (!v.is_boolean()) expected(path, "true or false", v);
    return v.get<bool>();
}

// Both bounds are inclusive. A number written with a fraction, such as 3.0, is no integer here and
// is refused rather than rounded.
int64_t readInteger(const json& v, const std::string& path, int64_t lo, int64_t hi) {
    if (!v.is_number_integer()) expected(path, "an integer", v);
    // An unsigned number beyond the signed range must not wrap round into it.
    const bool beyondSigned = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
    // 18446744073709551615 would turn into -1 as a signed number and pass a lower bound of
    // INT32_MIN. The 0 only fills the variable: the test below refuses such a number before n is
    // used.
    const int64_t n = beyondSigned ? 0 : v.get<int64_t>();
    if (beyondSigned || n < lo || n > hi) {
        fail(path, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v.dump());
    }
    return n;
}

int32_t readInt32(const json& v, const std::string& path) {
    return static_cast<int32_t>(readInteger(v, path, INT32_MIN, INT32_MAX));
}

// A 32-bit value given signed or unsigned: clocks and hashes may be either.
uint32_t readWord(const json& v, const std::string& path) {
    // The cast works modulo 2^32, so -1 and 4294967295 give the same word, 0xFFFFFFFF.
    return static_cast<uint32_t>(readInteger(v, path, INT32_MIN, UINT32_MAX));
}

// Converts the float back and compares: 16777217 is held as 16777216, so the answer is false. The
// bound comes first because 18446744073709551615 rounds up to 2^64, and converting that to
// uint64_t would be undefined. The parser stores non-negative integers as unsigned, which leaves
// the negative ones for the last line.
bool holdsExactly(float held, const json& integer) {
    constexpr float kTwoTo64 = 18446744073709551616.0f;
    if (integer.is_number_unsigned()) return held < kTwoTo64 && static_cast<uint64_t>(held) == integer.get<uint64_t>();
    return static_cast<int64_t>(held) == integer.get<int64_t>();  // negative, so at least -2^63
}

// Numbers with a fraction or an exponent are checked as the file is parsed; an integer too
// long for a float's 24 bits is checked here, where it is known to end up in one.
float readNumber(const json& v, const std::string& path, const Reading& reading) {
    // Integers and fractions are both accepted. A loss of precision only warns, and the rounded
    // value is what the caller gets.
    if (!v.is_number()) expected(path, "a number", v);
    const auto held = v.get<float>();
    if (v.is_number_integer() && !holdsExactly(held, v)) {
        // The integer came from 64 bits, so its rounded value takes at most 20 characters with the
        // sign, and no fraction is printed.
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(held));
        reading.warn(path, v.dump() + " is read as " + text + ", the nearest 32-bit float, and acts as that");
    }
    return held;
}

std::string readText(const json& v, const std::string& path) {
    if (!v.is_string()) expected(path, "a text", v);
    return v.get<std::string>();
}

// A hash: a number, a "0x..." text of up to eight hexadecimal digits, or a name (letters,
// digits, underscores) hashed as the game does. Anything looser is refused, not guessed at.
uint32_t readHash(const json& v, const std::string& path) {
    // A JSON number is the hash itself. The same digits in quotes are a name and go through joaat,
    // so 123 and "123" are different hashes.
    if (v.is_number_integer()) return readWord(v, path);
    if (!v.is_string()) expected(path, "a hash (a name, a number or a \"0x...\" text)", v);
    const std::string text = v.get<std::string>();
    // The prefix settles the reading: "0xZZ" fails as bad hexadecimal instead of falling through
    // to be hashed as a name. With at most 8 digits the value fits 32 bits, so the cast below
    // loses nothing.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t n = 0;
        if (!parseHexDigits(std::string_view(text).substr(2), 8, n)) {
            expected(path, "a 32-bit hexadecimal hash (\"0x\" and 1 to 8 hexadecimal digits)", v);
        }
        return static_cast<uint32_t>(n);
    }
    if (!isGameName(text)) expected(path, "a hash name (letters, digits and underscores), a number or a \"0x...\" text", v);
    return joaat(text);
}

// A group, model or weapon: any hash, with a warning for a name a letter or two from one the
// plug-in knows, which the game would take for another.
uint32_t readNamedHash(const json& v, const std::string& path, NameKind kind, const Reading& reading) {
    // The hash is read first, so a text that readHash refuses throws before it can be recorded as
    // a name or compared with the known ones.
    const uint32_t hash = readHash(v, path);
    // A number has no spelling to record or to compare.
    if (!v.is_string()) return hash;
    const std::string& name = v.get_ref<const std::string&>();
    if (isGameName(name)) reading.name(hash, name);
    const std::string meant = misspeltKnownName(name, kind);
    if (!meant.empty()) {
        reading.warn(path, std::string("no ") + kindName(kind) + " the plug-in knows is named " + quotedText(name) +
                               " (did you mean \"" + meant + "\"?); it is hashed as written");
    }
    return hash;
}

Point readPoint(const json& v, const std::string& path, const Reading& reading) {
    if (!v.is_array() || v.size() != 3) expected(path, "a point [x, y, z]", v);
    // Braces evaluate their items from left to right, so warnings about rounded coordinates come
    // in the order x, y, z.
    return Point{readNumber(v[0], path + "[0]", reading), readNumber(v[1], path + "[1]", reading),
                 readNumber(v[2], path + "[2]", reading)};
}

const json& readArray(const json& v, const std::string& path) {
    if (!v.is_array()) expected(path, "an array", v);
    return v;
}

std::string item(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// The listed ped a reference names. A family of copies is no one ped: naming it is refused
// with the ids to use.
void checkPedReference(const std::string& id, const std::string& path, const World& world) {
    // An exact id wins, and that includes the id of a single copy such as "gunman.2". Only when no
    // ped has the id is it tried as a family name, and both outcomes of that throw, so returning
    // at all means the reference holds.
    if (world.pedById(id)) return;
    const std::vector<const SimPed*> copies = world.family(id);
    if (copies.empty()) fail(path, "unknown ped id " + quotedText(id));
    fail(path, quotedText(id) + " names " + std::to_string(copies.size()) + " copies, not one ped: give their ids (" +
                   quotedText(copies.front()->id) + " to " + quotedText(copies.back()->id) + ")");
}

// Repeated ids merge in the set. Callers assign the result over the old set, so a change must list
// everyone who is to remain, and an empty array clears the list.
std::set<std::string> readIds(const json& v, const std::string& path, const World& world) {
    std::set<std::string> ids;
    const json& array = readArray(v, path);
    for (size_t i = 0; i < array.size(); ++i) {
        // The text is checked against the world as it stands now; a ped that a later timeline
        // entry adds is still unknown here.
        const std::string id = readText(array[i], item(path, i));
        checkPedReference(id, item(path, i), world);
        ids.insert(id);
    }
    return ids;
}

std::map<int32_t, std::set<uint32_t>> readPadControls(const json& v, const std::string& path, ControlQuery query,
                                                       const Reading& reading) {
    // The result starts empty and replaces both pads at the caller: giving only "0" also drops
    // whatever was set for pad 2. A pad key other than "0" or "2" is not asked for, so
    // rejectUnknown refuses it.
    Fields pads(v, path);
    std::map<int32_t, std::set<uint32_t>> result;
    for (const char* pad : {"0", "2"}) {
        if (const json* controls = pads.get(pad)) {
            // The lookup creates the entry, so a pad with an empty array is present in the result
            // with no controls, unlike a pad left out.
            std::set<uint32_t>& set = result[std::stoi(pad)];
            const json& array = readArray(*controls, pads.at(pad));
            for (size_t i = 0; i < array.size(); ++i) {
                const uint32_t hash = readHash(array[i], item(pads.at(pad), i));
                checkAskedControl(hash, array[i], item(pads.at(pad), i), query);
                if (array[i].is_string() && isGameName(array[i].get<std::string>())) reading.name(hash, array[i].get<std::string>());
                set.insert(hash);
            }
        }
    }
    pads.rejectUnknown();
    return result;
}

// Changes only the fields that are given, on a new ped as on one already in the world. Lists and
// sets are replaced, not merged. The caller finishes the work: it calls rejectUnknown on `f`, then
// noteReferences for the ped.
void readPedFields(Fields& f, SimPed& ped, const Reading& reading, bool isThePlayer) {
    const World& world = reading.world;
    auto flag = [&](const char* key, bool& target) {
        if (const json* v = f.get(key)) target = readBool(*v, f.at(key));
    };
    if (const json* v = f.get("pos")) ped.pos = readPoint(*v, f.at("pos"), reading);
    if (const json* v = f.get("group")) ped.group = readNamedHash(*v, f.at("group"), NameKind::group, reading);
    if (const json* v = f.get("model")) ped.model = readNamedHash(*v, f.at("model"), NameKind::model, reading);
    flag("human", ped.human);
    flag("dead", ped.dead);
    flag("male", ped.male);
    // For the player this key is not asked for, so rejectUnknown refuses it. The player-only
    // fields at the end work the other way round: "index", "listed" and "aim_target" are unknown
    // fields on an ordinary ped.
    if (!isThePlayer) flag("is_player", ped.isPlayer);
    if (const json* v = f.get("health")) ped.health = readInt32(*v, f.at("health"));
    if (const json* v = f.get("max_health")) ped.maxHealth = readInt32(*v, f.at("max_health"));
    flag("in_combat", ped.inCombat);
    if (const json* v = f.get("combat_with")) ped.combatWith = readIds(*v, f.at("combat_with"), world);
    flag("shooting", ped.shooting);
    if (const json* v = f.get("sees")) ped.sees = readIds(*v, f.at("sees"), world);
    if (const json* v = f.get("sees_in_front")) ped.seesInFront = readIds(*v, f.at("sees_in_front"), world);
    if (const json* v = f.get("combat_sees")) ped.combatSees = readIds(*v, f.at("combat_sees"), world);
    if (const json* v = f.get("damaged_by")) ped.damagedBy = readIds(*v, f.at("damaged_by"), world);
    if (const json* v = f.get("cause_of_death")) {
        ped.causeOfDeath = readNamedHash(*v, f.at("cause_of_death"), NameKind::weapon, reading);
    }
    flag("on_screen", ped.onScreen);
    // There are three cases: left out keeps the old impact, null removes it, and a point replaces
    // it.
    if (const json* v = f.get("impact")) {
        if (v->is_null()) ped.impact.reset();
        else ped.impact = readPoint(*v, f.at("impact"), reading);
    }
    if (const json* v = f.get("weapons")) {
        // Fields serves here for its object check. The keys are attach point numbers rather than
        // fixed names, and the loop takes or refuses each of them, so no rejectUnknown follows.
        Fields weapons(*v, f.at("weapons"));
        // The object is the whole set of weapons: {"1": ...} leaves nothing at attach point 0,
        // even if a weapon was there before.
        ped.weapons.clear();
        for (auto it = v->begin(); it != v->end(); ++it) {
            const std::string key = it.key();
            const std::string path = memberPath(f.at("weapons"), key);
            // One spelling per point, so "0" and "00" cannot both name it.
            if (!isPlainDecimal(key)) fail(path, "expected an attach point number as the key (\"0\", \"1\", ..., no sign or leading zero)");
            ped.weapons[std::stoi(key)] = readNamedHash(*weapons.get(key), path, NameKind::weapon, reading);
        }
    }
    if (const json* v = f.get("tasks")) {
        // Emptied before filling, so "tasks": [] leaves the ped without tasks.
        ped.tasks.clear();
        const json& array = readArray(*v, f.at("tasks"));
        for (size_t i = 0; i < array.size(); ++i) ped.tasks.insert(readInt32(array[i], item(f.at("tasks"), i)));
    }
    if (const json* v = f.get("speed")) ped.speed = readNumber(*v, f.at("speed"), reading);
    if (const json* v = f.get("vehicle")) {
        if (v->is_null()) {
            ped.vehicle.clear();
        } else {
            ped.vehicle = readText(*v, f.at("vehicle"));
            // The vehicle must already be in the world, which is why parseScenario adds the
            // vehicles before it reads a ped. A timeline entry can change vehicles but has no
            // field for adding one.
            if (!world.vehicleById(ped.vehicle)) fail(f.at("vehicle"), "unknown vehicle id " + quotedText(ped.vehicle));
        }
    }
    flag("in_cover", ped.inCover);
    flag("reloading", ped.reloading);
    flag("swimming", ped.swimming);
    flag("sprinting", ped.sprinting);
    flag("climbing", ped.climbing);
    flag("falling", ped.falling);
    flag("jumping", ped.jumping);
    flag("in_boat", ped.inBoat);
    flag("in_train", ped.inTrain);
    flag("on_mount", ped.onMount);
    flag("ragdoll", ped.ragdoll);
    flag("melee", ped.melee);
    flag("scripted_speech", ped.scriptedSpeech);
    flag("speech_disabled", ped.speechDisabled);
    flag("damaged_non_animal", ped.damagedNonAnimal);
    flag("ambient_speech", ped.ambientSpeech);
    flag("any_speech", ped.anySpeech);
    if (isThePlayer) {
        if (const json* v = f.get("index")) ped.index = readInt32(*v, f.at("index"));
        if (const json* v = f.get("listed")) {
            // true or "first": ahead of the other peds; "last": after them; false: not at all.
            if (v->is_string()) {
                const std::string where = readText(*v, f.at("listed"));
                if (where != "first" && where != "last") fail(f.at("listed"), "expected true, false, \"first\" or \"last\"");
                ped.listed = true;
                ped.listedLast = where == "last";
            } else {
                // Being no text, the value must be a boolean here; a number is refused. Resetting
                // listedLast matters when an earlier setting was "last": true then puts the player
                // ahead of the other peds again.
                flag("listed", ped.listed);
                ped.listedLast = false;
            }
        }
        if (const json* v = f.get("aim_target")) {
            if (v->is_null()) {
                // An empty id stands for no target, so null undoes an earlier aim; leaving the
                // field out keeps it.
                ped.aimTarget.clear();
            } else {
                ped.aimTarget = readText(*v, f.at("aim_target"));
                checkPedReference(ped.aimTarget, f.at("aim_target"), world);
            }
        }
    }
}

void readVehicleFields(Fields& f, SimVehicle& vehicle, const Reading& reading) {
    if (const json* v = f.get("pos")) vehicle.pos = readPoint(*v, f.at("pos"), reading);
    if (const json* v = f.get("speed")) vehicle.speed = readNumber(*v, f.at("speed"), reading);
}

// Works on the fields present and leaves the other readings as they were. "bullets" and
// "throwable" are emptied before they are filled, so an empty array means none, while leaving the
// field out keeps the old list.
void readReadings(const json& v, const std::string& path, Readings& r, const Reading& reading) {
    Fields f(v, path);
    if (const json* x = f.get("wind")) r.wind = readNumber(*x, f.at("wind"), reading);
    if (const json* x = f.get("money")) r.money = readInt32(*x, f.at("money"));
    if (const json* x = f.get("mission_flag")) r.missionFlag = readBool(*x, f.at("mission_flag"));
    if (const json* x = f.get("utopia1_loaded")) r.utopia1Loaded = readBool(*x, f.at("utopia1_loaded"));
    if (const json* x = f.get("standing")) r.standing = readInt32(*x, f.at("standing"));
    if (const json* x = f.get("wanted_level")) r.wantedLevel = readInt32(*x, f.at("wanted_level"));
    if (const json* x = f.get("interior_scene")) r.interiorScene = readBool(*x, f.at("interior_scene"));
    if (const json* x = f.get("pressed")) r.pressed = readPadControls(*x, f.at("pressed"), ControlQuery::pressed, reading);
    if (const json* x = f.get("disabled")) r.disabled = readPadControls(*x, f.at("disabled"), ControlQuery::enabled, reading);
    if (const json* x = f.get("bullets")) {
        r.bullets.clear();
        const json& array = readArray(*x, f.at("bullets"));
        for (size_t i = 0; i < array.size(); ++i) r.bullets.push_back(readPoint(array[i], item(f.at("bullets"), i), reading));
    }
    if (const json* x = f.get("throwable")) {
        r.throwable.clear();
        const json& array = readArray(*x, f.at("throwable"));
        for (size_t i = 0; i < array.size(); ++i) {
            r.throwable.insert(readNamedHash(array[i], item(f.at("throwable"), i), NameKind::weapon, reading));
        }
    }
    // Comes after the last reading is asked for, so a misspelt reading stops the load instead of
    // silently leaving the old value in force.
    f.rejectUnknown();
}

// These words must stay the ones readGameRandom accepts, because checkModeField puts them in its
// advice on what to write.
const char* modeName(GameRandom::Mode mode) {
    switch (mode) {
        case GameRandom::Mode::seeded: return "seeded";
        case GameRandom::Mode::low: return "low";
        case GameRandom::Mode::high: return "high";
        case GameRandom::Mode::fixed: return "fixed";
    }
    return "";
}

// A field of one mode given under another would be ignored; the mode in force may come from
// an earlier setting, so a timeline entry can change the value of a fixed draw alone.
void checkModeField(const Fields& f, const char* key, GameRandom::Mode wanted, GameRandom::Mode inForce) {
    // With "fixed" already in force, a later {"value": 7} passes without repeating the mode. Under
    // "low" the same entry fails, and the message names both modes.
    if (wanted == inForce) return;
    fail(f.at(key), std::string("\"") + key + "\" applies to the \"" + modeName(wanted) + "\" mode only, and the mode in force is \"" +
                        modeName(inForce) + "\" (set \"mode\": \"" + modeName(wanted) + "\", or leave \"" + key + "\" out)");
}

void readGameRandom(const json& v, const std::string& path, GameRandom& random) {
    Fields f(v, path);
    // The mode must be read before "seed" and "value", whose checks compare against the mode in
    // force after this setting. Otherwise {"mode": "fixed", "value": 7} would be judged by the old
    // mode.
    if (const json* x = f.get("mode")) {
        const std::string mode = readText(*x, f.at("mode"));
        if (mode == "seeded") random.mode = GameRandom::Mode::seeded;
        else if (mode == "low") random.mode = GameRandom::Mode::low;
        else if (mode == "high") random.mode = GameRandom::Mode::high;
        else if (mode == "fixed") random.mode = GameRandom::Mode::fixed;
        else fail(f.at("mode"), "expected \"seeded\", \"low\", \"high\" or \"fixed\", got " + quotedText(mode));
    }
    if (const json* x = f.get("seed")) {
        checkModeField(f, "seed", GameRandom::Mode::seeded, random.mode);
        // The seed is held as 64 unsigned bits, but readInteger returns a signed number, so the
        // largest seed a file can give is 2^63 - 1.
        random.seed = static_cast<uint64_t>(readInteger(*x, f.at("seed"), 0, INT64_MAX));
    }
    if (const json* x = f.get("value")) {
        checkModeField(f, "value", GameRandom::Mode::fixed, random.mode);
        random.value = readInt32(*x, f.at("value"));
    }
    // The queue has no mode check and is taken under any mode. A new list replaces the one held;
    // it is not appended.
    if (const json* x = f.get("queue")) {
        random.queue.clear();
        const json& array = readArray(*x, f.at("queue"));
        for (size_t i = 0; i < array.size(); ++i) random.queue.push_back(readInt32(array[i], item(f.at("queue"), i)));
    }
    f.rejectUnknown();
}

void readCrtRand(const json& v, const std::string& path, std::vector<int32_t>& queue) {
    Fields f(v, path);
    if (const json* x = f.get("queue")) {
        queue.clear();
        const json& array = readArray(*x, f.at("queue"));
        for (size_t i = 0; i < array.size(); ++i) {
            // Values are held to 0 through 32767: -1 and 32768 are both refused with the path of
            // the item.
            queue.push_back(static_cast<int32_t>(readInteger(array[i], item(f.at("queue"), i), 0, 32767)));
        }
    }
    f.rejectUnknown();
}

void readFaults(const json& v, const std::string& path, HostFaults& faults) {
    Fields f(v, path);
    // Adds to the set without clearing it first, unlike the other list readers. The faults are
    // read once, at load, and a timeline entry has no such field, so there is no earlier list to
    // replace.
    auto hashes = [&](const char* key, std::set<uint64_t>& target) {
        const json* x = f.get(key);
        if (!x) return;
        const json& array = readArray(*x, f.at(key));
        for (size_t i = 0; i < array.size(); ++i) {
            const std::string p = item(f.at(key), i);
            const std::string text = readText(array[i], p);
            uint64_t n = 0;
            // A native hash has 64 bits, so up to 16 digits are taken, against 8 for the hashes in
            // readHash. It must be a text: readText has already refused a number. The size test
            // asks for at least one digit after the prefix.
            const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            if (!prefixed || !parseHexDigits(std::string_view(text).substr(2), 16, n)) {
                fail(p, "expected a native hash such as \"" + hexText(hashOf("GET_GAME_TIMER")) + "\", got " +
                            writtenValue(array[i]));
            }
            if (!gameFunctionOf(n)) fail(p, "the plug-in calls no native " + text + ", so the fault would never show");
            target.insert(n);
        }
    };
    hashes("null_results", faults.nullResults);
    hashes("unknown_natives", faults.unknownNatives);
    if (const json* x = f.get("null_global")) faults.nullGlobal = readBool(*x, f.at("null_global"));
    if (const json* x = f.get("ped_count")) faults.reportedPedCount = readInt32(*x, f.at("ped_count"));
    f.rejectUnknown();
}

// The id of a new ped, or of each of its copies, must be no name already in use: "gunman"
// with copies is the family of gunman.1 ... gunman.N, so neither a lone "gunman" nor a
// "gunman.2" may stand beside it.
void checkNewPedName(const std::string& name, const std::string& path, const World& world) {
    if (!world.nameTaken(name)) return;
    // This only chooses the wording: once nameTaken has said yes, the name is refused either way.
    if (world.pedById(name)) fail(path, "duplicate ped id " + quotedText(name));
    const std::vector<const SimPed*> copies = world.family(name);
    fail(path, quotedText(name) + " already names the copies " + quotedText(copies.front()->id) + " to " + quotedText(copies.back()->id));
}

[[noreturn]] void outOfHandles(const std::string& path, const char* what) {
    fail(path, std::string("no handle left for another ") + what +
                   ": a run hands out about 536 million handles in all, and never one twice");
}

// A copy takes every field of the first one but its own id and handle.
void copyFields(const SimPed& first, SimPed& copy) {
    // Copying everything and then putting back the id and the handle means a field added to SimPed
    // later is copied without a change here. The id has to be moved out of `copy` before the last
    // line overwrites it. The family needs no such care, as both peds share it.
    SimPed fields = first;
    fields.id = std::move(copy.id);
    fields.handle = copy.handle;
    copy = std::move(fields);
}

// New peds of one array (the initial list or a timeline's add_peds), with copies expanded.
void addPeds(const json& array, const std::string& path, const Reading& reading) {
    World& world = reading.world;
    readArray(array, path);
    // What the second pass needs from the first. The pointers lead to peds already in the world
    // and are held while more are added, so addPed must return references that stay valid as the
    // world grows. `object` points into the caller's array.
    struct Pending {
        std::vector<SimPed*> copies;
        const json* object;
        std::string path;
    };
    std::vector<Pending> pending;
    // Ids first, so peds of one list may name each other.
    for (size_t i = 0; i < array.size(); ++i) {
        const std::string p = item(path, i);
        if (!array[i].is_object()) expected(p, "an object", array[i]);
        // Looked up directly rather than through Fields, because the Fields that watches for
        // unknown keys is built in the second pass.
        auto idIt = array[i].find("id");
        if (idIt == array[i].end()) fail(p, "missing required field \"id\"");
        const std::string id = readText(*idIt, p + ".id");
        // The id "player" is set aside for world.player, which exists whether or not the file
        // describes it.
        if (id.empty() || id == "player") fail(p + ".id", "a ped id must be a non-empty text other than \"player\"");
        size_t copies = 1;
        if (auto c = array[i].find("copies"); c != array[i].end()) {
            copies = static_cast<size_t>(readInteger(*c, p + ".copies", 1, 4096));
        }
        checkNewPedName(id, p + ".id", world);
        Pending& added = pending.emplace_back(Pending{{}, &array[i], p});
        for (size_t k = 0; k < copies; ++k) {
            SimPed ped;
            // "gunman" with 3 copies gives gunman.1, gunman.2 and gunman.3, all of the family
            // "gunman", and no ped has the plain id. With 1 copy, written or by default, the id
            // stays "gunman".
            ped.id = copies == 1 ? id : id + "." + std::to_string(k + 1);
            ped.family = id;
            // The base name was checked above, but a ped listed earlier as "gunman.2" clashes only
            // with a numbered copy, so those ids are checked one by one.
            if (copies > 1) checkNewPedName(ped.id, p + ".id", world);
            const std::optional<int32_t> handle = world.handles.forPed();
            if (!handle) outOfHandles(p, "ped");
            ped.handle = *handle;
            added.copies.push_back(&world.addPed(std::move(ped)));
        }
    }
    for (const Pending& p : pending) {
        Fields f(*p.object, p.path);
        // Both were read in the first pass; asking for them again only marks them as known, or
        // rejectUnknown would refuse them.
        f.get("id");
        f.get("copies");
        SimPed& first = *p.copies.front();
        readPedFields(f, first, reading, false);
        f.rejectUnknown();
        world.noteReferences(first);
        // The further copies take their fields from the first instead of being read from the JSON,
        // so a warning about the object comes once and not once per copy. Their references are
        // still noted one by one, since each is a ped of its own.
        for (size_t k = 1; k < p.copies.size(); ++k) {
            copyFields(first, *p.copies[k]);
            world.noteReferences(*p.copies[k]);
        }
    }
}

void addVehicles(const json& array, const std::string& path, const Reading& reading) {
    World& world = reading.world;
    readArray(array, path);
    for (size_t i = 0; i < array.size(); ++i) {
        Fields f(array[i], item(path, i));
        SimVehicle vehicle;
        vehicle.id = readText(f.require("id"), f.at("id"));
        // Checked against the world, which already holds the earlier vehicles of this array, so a
        // repeat within one list is caught too.
        if (world.vehicleById(vehicle.id)) fail(f.at("id"), "duplicate vehicle id " + quotedText(vehicle.id));
        const std::optional<int32_t> handle = world.handles.forVehicle();
        if (!handle) outOfHandles(item(path, i), "vehicle");
        vehicle.handle = *handle;
        readVehicleFields(f, vehicle, reading);
        f.rejectUnknown();
        // The vehicle joins the world only when it is fully read. One pass is enough here, because
        // a vehicle's fields name no other vehicle, while the peds of one list may name each
        // other.
        world.addVehicle(std::move(vehicle));
    }
}

// The peds a timeline change to `name` applies to: the ped of that id, or every copy of that
// family.
std::vector<SimPed*> pedsNamed(World& world, const std::string& name) {
    // "gunman.2" changes that copy alone and "gunman" the whole family. An empty result means the
    // name is unknown, which the caller must turn into an error.
    if (SimPed* ped = world.pedById(name)) return {ped};
    return world.family(name);
}

// One timeline entry's changes (also the validation, run once at load on a scratch world).
void applyEntry(const json& changes, const std::string& path, const Reading& reading) {
    // The order of the steps decides what one entry may name. Peds are added before the player and
    // "peds" are read, so the player can aim at a newcomer at once. Removal also comes before
    // those two, so they can no longer name a ped that this entry removes.
    World& world = reading.world;
    Fields f(changes, path);
    // parseScenario has read and checked the time; it is asked for here only so that rejectUnknown
    // accepts it.
    f.get("at_ms");
    if (const json* v = f.get("vehicles")) {
        Fields vehicles(*v, f.at("vehicles"));
        for (auto it = v->begin(); it != v->end(); ++it) {
            const std::string p = memberPath(f.at("vehicles"), it.key());
            SimVehicle* known = world.vehicleById(it.key());
            if (!known) fail(p, "unknown vehicle id " + quotedText(it.key()));
            Fields vf(*vehicles.get(it.key()), p);
            readVehicleFields(vf, *known, reading);
            vf.rejectUnknown();
        }
    }
    // This runs before the removals, so an id that the same entry removes still counts as taken: a
    // ped cannot be replaced under its own id within one entry.
    if (const json* v = f.get("add_peds")) addPeds(*v, f.at("add_peds"), reading);
    if (const json* v = f.get("remove_peds")) {
        const json& array = readArray(*v, f.at("remove_peds"));
        for (size_t i = 0; i < array.size(); ++i) {
            const std::string id = readText(array[i], item(f.at("remove_peds"), i));
            if (!world.removePeds(id)) fail(item(f.at("remove_peds"), i), "unknown ped id " + quotedText(id));
        }
    }
    if (const json* v = f.get("player")) {
        Fields pf(*v, f.at("player"));
        readPedFields(pf, world.player, reading, true);
        pf.rejectUnknown();
        world.noteReferences(world.player);
    }
    if (const json* v = f.get("peds")) {
        Fields peds(*v, f.at("peds"));
        for (auto it = v->begin(); it != v->end(); ++it) {
            const std::string p = memberPath(f.at("peds"), it.key());
            const std::vector<SimPed*> targets = pedsNamed(world, it.key());
            if (targets.empty()) fail(p, "unknown ped id " + quotedText(it.key()));
            for (size_t k = 0; k < targets.size(); ++k) {
                // The change is read anew for each target instead of being copied from the first.
                // Earlier entries may have given the copies different values, and only the fields
                // written here may change. The Fields is new each time as well, since it remembers
                // what was asked for.
                Fields pf(*peds.get(it.key()), p);
                readPedFields(pf, *targets[k], k == 0 ? reading : reading.quiet(), false);
                pf.rejectUnknown();
                world.noteReferences(*targets[k]);
            }
        }
    }
    // These readings, the random draws and the queue change only where the entry gives them; the
    // rest carries over from earlier entries.
    if (const json* v = f.get("world")) readReadings(*v, f.at("world"), world.readings, reading);
    if (const json* v = f.get("game_random")) readGameRandom(*v, f.at("game_random"), world.random);
    if (const json* v = f.get("crt_rand")) readCrtRand(*v, f.at("crt_rand"), world.crtQueue);
    f.rejectUnknown();
}

// An expectation that could never fail tests nothing, and one that could never pass only
// fails the run; windows without a frame are refused with the run's frames in view.
void checkCanFailAndPass(const Expectation& e, const std::string& path) {
    // Voice, record and window only narrow which lines are looked at. They set no bound on the
    // outcome, so "min": 0 with just a window still counts as unconstrained.
    const bool constrained = e.max || e.sameTickAs || e.minGapMs || e.maxGapMs;
    if (e.min && *e.min == 0 && !constrained) {
        fail(path + ".min", "\"min\": 0 alone can never fail: give a \"max\" too, or \"count\": 0 for a line that must not come");
    }
    // Equal gaps are allowed and demand exactly that distance. A minimum of 500 with a maximum of
    // 300 is refused.
    if (e.minGapMs && e.maxGapMs && *e.minGapMs > *e.maxGapMs) {
        fail(path, "\"min_gap_ms\" (" + std::to_string(*e.minGapMs) + ") is greater than \"max_gap_ms\" (" +
                       std::to_string(*e.maxGapMs) + "), so no two lines could ever pass");
    }
}

CountedRequests readCountedRequests(const json& v, const std::string& path) {
    // The results below go by position in this array, so reordering it means changing them too.
    // didYouMean draws on the same list, which keeps its suggestions to words that are accepted.
    constexpr std::string_view kNames[] = {"all", "in_silence"};
    const std::string written = readText(v, path);
    if (written == kNames[0]) return CountedRequests::all;
    if (written == kNames[1]) return CountedRequests::inSilence;
    fail(path, "expected \"all\" or \"in_silence\", got " + quotedText(written) + didYouMean(written, kNames));
}

Expectation readExpectation(const json& v, const std::string& path) {
    Fields f(v, path);
    Expectation e;
    e.line = readText(f.require("line"), f.at("line"));
    if (e.line.empty()) fail(f.at("line"), "expected a line name or \"*\"");
    // The star is no line name, so it skips the check that the name is known.
    if (e.line != "*") checkLineName(e.line, f.at("line"));
    if (const json* x = f.get("voice")) {
        e.voice = readText(*x, f.at("voice"));
        checkVoiceName(*e.voice, f.at("voice"));
    }
    if (const json* x = f.get("record")) {
        e.record = readText(*x, f.at("record"));
        if (*e.record != "main" && *e.record != "second") fail(f.at("record"), "expected \"main\" or \"second\"");
    }
    // The target stays empty when the key is absent, which lets the later checks tell "not given"
    // from 0: "count": 0 is a real demand, that the line must not come.
    auto ms = [&](const char* key, std::optional<uint32_t>& target) {
        if (const json* x = f.get(key)) target = static_cast<uint32_t>(readInteger(*x, f.at(key), 0, UINT32_MAX));
    };
    auto n = [&](const char* key, std::optional<int64_t>& target) {
        if (const json* x = f.get(key)) target = readInteger(*x, f.at(key), 0, INT32_MAX);
    };
    ms("from_ms", e.fromMs);
    ms("to_ms", e.toMs);
    n("count", e.count);
    n("min", e.min);
    n("max", e.max);
    if (const json* x = f.get("same_tick_as")) {
        e.sameTickAs = readText(*x, f.at("same_tick_as"));
        checkLineName(*e.sameTickAs, f.at("same_tick_as"));
    }
    ms("min_gap_ms", e.minGapMs);
    ms("max_gap_ms", e.maxGapMs);
    if (const json* x = f.get("requests")) e.requests = readCountedRequests(*x, f.at("requests"));
    if (const json* x = f.get("note")) e.note = readText(*x, f.at("note"));
    // Unknown keys are refused before the fields are compared with one another, so a misspelt key
    // is reported as such and not as a wrong combination.
    f.rejectUnknown();
    if (e.count && (e.min || e.max)) fail(path, "give either \"count\" or \"min\"/\"max\", not both");
    // Equal times pass and leave a window of a single millisecond; whether a frame falls in it is
    // settled later by checkMomentsWithinRun.
    if (e.fromMs && e.toMs && *e.fromMs > *e.toMs) fail(path, "\"from_ms\" lies after \"to_ms\"");
    if (e.min && e.max && *e.min > *e.max) {
        fail(path, "\"min\" (" + std::to_string(*e.min) + ") is greater than \"max\" (" + std::to_string(*e.max) + ")");
    }
    checkCanFailAndPass(e, path);
    return e;
}

// A change or a window after the run's last frame could never be seen.
void checkMomentsWithinRun(const Scenario& s) {
    const uint32_t lastFrame = lastFrameStartMs(s.durationMs, s.frameMs);
    for (const TimelineEntry& entry : s.timeline) {
        checkReachedByRun(entry.atMs, lastFrame, s.durationMs, entry.path + ".at_ms", "no tick would see the change");
    }
    for (size_t i = 0; i < s.expectations.size(); ++i) {
        const Expectation& e = s.expectations[i];
        const std::string path = "$.expect[" + std::to_string(i) + "]";
        if (e.fromMs) checkReachedByRun(*e.fromMs, lastFrame, s.durationMs, path + ".from_ms", "no line can come within the window");
        // An open window runs from 0 to the last frame, and a later end is brought back to that
        // frame. With the last frame at 9984 and "to_ms" at 60000, the span tested is 0 to 9984,
        // so a generous end is accepted where a late start is not.
        checkWindowHoldsAFrame(e.fromMs.value_or(0), std::min(e.toMs.value_or(lastFrame), lastFrame), s.frameMs, path);
    }
}

}  // namespace

// The groups, models, weapons and controls the plug-in knows, by the game's names, where the
// file gave the hash no name of its own.
void addPluginsNames(HashNames& names) {
    // Must run after the whole file is read: emplace keeps an entry already there, so an earlier
    // call would put these names in the place of the file's own spellings.
    for (const NameKind kind : {NameKind::group, NameKind::model, NameKind::weapon}) {
        for (const std::string_view known : knownNames(kind)) names.emplace(joaat(known), std::string(known));
    }
    for (const AskedControl& control : askedControls()) {
        // A control known by its hash alone has no name to offer, and an empty one would hide the
        // hash in its place.
        if (!control.name.empty()) names.emplace(control.hash, std::string(control.name));
    }
}

Scenario parseScenario(const std::string& text, const std::string& file) {
    Scenario s;
    // `root` has to live until the function ends, because the Fields objects below refer into it
    // and do not copy. Warnings from the parser and from the readers collect in the same list.
    const json root = parseStrictJson(text, s.warnings);
    s.file = file;
    Fields f(root, "$");
    s.name = readText(f.require("name"), f.at("name"));
    if (const json* v = f.get("description")) s.description = readText(*v, f.at("description"));
    // The limit is 604800000 ms, well within 32 bits, so the cast is exact.
    s.durationMs = static_cast<uint32_t>(readInteger(f.require("duration_ms"), f.at("duration_ms"), 1, 7 * 24 * 3600 * 1000LL));
    if (const json* v = f.get("clock")) {
        Fields c(*v, f.at("clock"));
        if (const json* x = c.get("game_timer_start")) s.gameTimerStart = readWord(*x, c.at("game_timer_start"));
        if (const json* x = c.get("tick_count_start")) s.tickCountStart = readWord(*x, c.at("tick_count_start"));
        c.rejectUnknown();
    }
    if (const json* v = f.get("frame_ms")) {
        const json& array = readArray(*v, f.at("frame_ms"));
        if (array.empty()) fail(f.at("frame_ms"), "expected at least one frame length");
        // The default lengths are dropped only when the file gives its own. An empty array was
        // refused above, so the list cannot end up empty here.
        s.frameMs.clear();
        for (size_t i = 0; i < array.size(); ++i) {
            // A length of 0 would never move the time forward, so the least is 1.
            s.frameMs.push_back(static_cast<uint32_t>(readInteger(array[i], item(f.at("frame_ms"), i), 1, 60000)));
        }
    }
    if (const json* v = f.get("speech_ms")) s.speechMs = static_cast<uint32_t>(readInteger(*v, f.at("speech_ms"), 0, 600000));
    if (const json* v = f.get("speech_starts")) {
        const std::string starts = readText(*v, f.at("speech_starts"));
        if (starts != "next_frame" && starts != "at_request") {
            fail(f.at("speech_starts"), "expected \"next_frame\" or \"at_request\", got " + quotedText(starts));
        }
        s.speechAtRequest = starts == "at_request";
    }

    World& w = s.world;
    // The player is set up before the file's vehicles and peds are read, and its own fields come
    // after them. "player" may then replace the model given here, while the id, the family and the
    // handle stay fixed.
    w.player.id = "player";
    w.player.family = "player";
    w.player.handle = kPlayerHandle;
    w.player.isPlayer = true;
    w.player.model = joaat("player_zero");
    const Reading reading{w, &s.warnings, &s.hashNames};
    // References are looked up as they are read, so the order counts: a ped may sit in a vehicle,
    // and the player may aim at a ped. Swapping these lines would make valid files fail with
    // unknown ids.
    if (const json* v = f.get("vehicles")) addVehicles(*v, f.at("vehicles"), reading);
    if (const json* v = f.get("peds")) addPeds(*v, f.at("peds"), reading);
    if (const json* v = f.get("player")) {
        Fields pf(*v, f.at("player"));
        readPedFields(pf, w.player, reading, true);
        pf.rejectUnknown();
        w.noteReferences(w.player);
    }
    if (const json* v = f.get("world")) readReadings(*v, f.at("world"), w.readings, reading);
    if (const json* v = f.get("game_random")) readGameRandom(*v, f.at("game_random"), w.random);
    if (const json* v = f.get("crt_rand")) readCrtRand(*v, f.at("crt_rand"), w.crtQueue);
    if (const json* v = f.get("faults")) readFaults(*v, f.at("faults"), w.faults);

    if (const json* v = f.get("timeline")) {
        const json& array = readArray(*v, f.at("timeline"));
        // Copied once the initial state is complete. The entries pile up on the copy, so the third
        // may change a ped that the first added, while s.world stays as it is at the start of the
        // run.
        World scratch = w;
        uint32_t last = 0;
        for (size_t i = 0; i < array.size(); ++i) {
            TimelineEntry entry;
            entry.path = item(f.at("timeline"), i);
            if (!array[i].is_object()) expected(entry.path, "an object", array[i]);
            auto at = array[i].find("at_ms");
            if (at == array[i].end()) fail(entry.path, "missing required field \"at_ms\"");
            entry.atMs = static_cast<uint32_t>(readInteger(*at, entry.path + ".at_ms", 0, UINT32_MAX));
            // Equal times pass, and such entries stay in the order written. Going back in time is
            // refused because each entry is checked against the state its predecessors left on the
            // scratch world.
            if (entry.atMs < last) fail(entry.path + ".at_ms", "timeline entries must be in time order");
            last = entry.atMs;
            entry.changes = array[i];
            applyEntry(entry.changes, entry.path, {scratch, &s.warnings, &s.hashNames});
            // The lambda takes its own copy of the entry, so it does not depend on the Scenario's
            // place in memory after the return. It has to be made before the entry is moved into
            // the timeline below.
            s.changes.push_back({entry.atMs, [entry](World& world) { applyChanges(world, entry); },
                                 entry.changes.contains("game_random")});
            s.timeline.push_back(std::move(entry));
        }
    }
    if (const json* v = f.get("expect")) {
        const json& array = readArray(*v, f.at("expect"));
        for (size_t i = 0; i < array.size(); ++i) s.expectations.push_back(readExpectation(array[i], item(f.at("expect"), i)));
    }
    f.rejectUnknown();
    // Needs the duration, the frame lengths, the timeline and the expectations, so it waits until
    // all of them are read.
    checkMomentsWithinRun(s);
    addPluginsNames(s.hashNames);
    return s;
}

// Without warnings or names, the entry's JSON is read again in full. The checks run too, this time
// against the live world, so a reference that no longer holds there still throws.
void applyChanges(World& world, const TimelineEntry& entry) { applyEntry(entry.changes, entry.path, {world, nullptr}); }

}  // namespace sim
