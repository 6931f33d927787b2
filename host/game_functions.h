// Every game function the plug-in calls, one row each: its hash, its public name, its
// parameters, the result cells the plug-in reads, how the frame cache treats it and whether
// the call is a question or an effect on the game. The wrappers, the frame cache, the
// stand-in, the fuzz host, the trace, the benchmark and the tests all read this table; a
// game function's hash is written here and nowhere else.
//
// The table is only ever read in constant expressions by the plug-in, so the shipped file
// keeps the hashes and rules its calls need and none of the names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

// Whether the frame cache keeps an answer between two waits.
enum class Kept : uint8_t {
    never,                  // a fresh answer every time, written through a pointer, or an effect
    tillWait,               // a reading of the world, also forgotten at a speech request
    tillWaitOrDamageClear,  // also forgotten when the player's damage record is cleared
};
// What the call makes the game answer differently afterwards.
enum class Forgets : uint8_t { nothing, damageAnswers, everything };
enum class Role : uint8_t { query, effect };

struct GameFunction {
    uint64_t hash;
    const char* name;     // as the game's function lists spell it
    int paramCount;
    const char* params;   // the game's parameter list, "Ped ped, BOOL p1"
    const char* returns;  // the game's result type, "void" for none
    int cellsRead;        // result cells the plug-in reads: 0, 1 or 3 (a coordinate triple)
    Role role = Role::query;
    Kept kept = Kept::tillWait;
    Forgets forgets = Forgets::nothing;
};

inline constexpr GameFunction kGameFunctions[] = {
    // Asked every time: a fresh number on each call.
    {0xD53343AA4FB7DD28, "GET_RANDOM_INT_IN_RANGE", 2, "int startRange, int endRange", "int", 1, Role::query, Kept::never},
    // Asked every time: they write through a pointer the plug-in hands over.
    {0x3A87E44BB9A01D54, "GET_CURRENT_PED_WEAPON", 5, "Ped ped, Hash* weaponHash, BOOL p2, int attachPoint, BOOL p4", "BOOL", 0, Role::query, Kept::never},
    {0xA6817C110B830EAD, "GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", 2, "Player player, Entity* entity", "BOOL", 0, Role::query, Kept::never},
    {0x6C4D0409BA1A2BC2, "GET_PED_LAST_WEAPON_IMPACT_COORD", 2, "Ped ped, Vector3* coords", "BOOL", 0, Role::query, Kept::never},
    // Called for their effect on the game. The model call is made before each shop-scan test
    // and changes no answer; the speech request changes what the speaking queries answer.
    {0xDA76A9F39210D365, "GET_ENTITY_MODEL", 1, "Entity entity", "Hash", 1, Role::effect, Kept::never},
    {0x8E04FEDD28D42462, "PLAY_PED_AMBIENT_SPEECH_NATIVE", 2, "Ped speaker, Any* params", "BOOL", 0, Role::effect, Kept::never, Forgets::everything},
    {0x0361096D6CE4372C, "CLEAR_PLAYER_HAS_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED", 1, "Player player", "void", 0, Role::effect, Kept::never, Forgets::damageAnswers},
    // A reading that clearing the damage record changes.
    {0x16C8D205DD5A2E90, "HAS_PLAYER_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED", 1, "Player player", "BOOL", 1, Role::query, Kept::tillWaitOrDamageClear},
    // Readings of the world. What a scan asks of every ped comes first: the frame cache keeps
    // an entity's answers in the order of the rows, so these lie side by side.
    {0x12534C348C6CB68B, "IS_PED_A_PLAYER", 1, "Ped ped", "BOOL", 1},
    {0xB980061DA992779D, "IS_PED_HUMAN", 1, "Ped ped", "BOOL", 1},
    {0x3317DEDB88C95038, "IS_PED_DEAD_OR_DYING", 2, "Ped ped, BOOL p1", "BOOL", 1},
    {0x7DBDD04862D95F04, "GET_PED_RELATIONSHIP_GROUP_HASH", 1, "Ped ped", "Hash", 1},
    {0xA86D5F069399F44D, "GET_ENTITY_COORDS", 3, "Entity entity, BOOL alive, BOOL realCoords", "Vector3", 3},
    {0x4859F1FC66A6278E, "IS_PED_IN_COMBAT", 2, "Ped ped, Ped target", "BOOL", 1},
    {0xEAD42DE3610D0721, "CAN_PED_IN_COMBAT_SEE_TARGET", 2, "Ped ped, Ped target", "BOOL", 1},
    {0x613C15D5D8DB781F, "IS_ENTITY_ON_SCREEN", 1, "Entity entity", "BOOL", 1},
    {0x34616828CD07F1A1, "IS_PED_SHOOTING", 1, "Ped ped", "BOOL", 1},
    {0x82368787EA73C0F7, "GET_ENTITY_HEALTH", 1, "Entity entity", "int", 1},
    {0x15D757606D170C3C, "GET_ENTITY_MAX_HEALTH", 2, "Entity entity, BOOL p1", "int", 1},
    {0x4F67E8ECA7D3F667, "GET_GAME_TIMER", 0, "", "int", 1},
    {0x096275889B8E0EE0, "PLAYER_PED_ID", 0, "", "Ped", 1},
    {0x217E9DC48139933D, "PLAYER_ID", 0, "", "Player", 1},
    {0xB15CD1CF58771DE1, "GET_MISSION_FLAG", 0, "", "BOOL", 1},
    {0xE97BD36574F8B0A6, "HAS_SCRIPT_LOADED", 1, "const char* scriptName", "BOOL", 1},
    {0xFD340785ADF8CFB7, "GET_HASH_KEY", 1, "const char* string", "Hash", 1},
    {0xFFB7E74E041150A4, "GET_WIND_SPEED", 0, "", "float", 1},
    {0x0C02DABFA3B98176, "_MONEY_GET_CASH_BALANCE", 0, "", "int", 1},
    {0x4200F14D6F840A9A, "IS_INTERIOR_SCENE", 0, "", "BOOL", 1},
    {0xABC532F9098BFD9D, "GET_PLAYER_WANTED_LEVEL", 1, "Player player", "int", 1},
    {0x0BE7F4E3CDBAFB28, "GET_DISTANCE_BETWEEN_COORDS", 7, "float x1, float y1, float z1, float x2, float y2, float z2, BOOL useZ", "float", 1},
    {0xFB6BA510A533DF81, "GET_ENTITY_SPEED", 1, "Entity entity", "float", 1},
    {0x68772DB2B2526F9F, "IS_ANY_HOSTILE_PED_NEAR_POINT", 5, "Ped ped, float x, float y, float z, float radius", "BOOL", 1},
    {0xC652FD308772D79E, "IS_BULLET_IN_AREA", 5, "float p0, float p1, float p2, float p3, BOOL p4", "BOOL", 1},
    {0x6D9F5FAA7488BA46, "IS_PED_MALE", 1, "Ped ped", "BOOL", 1},
    {0xC9D55B1A358A5BF7, "IS_PED_MODEL", 2, "Ped ped, Hash modelHash", "BOOL", 1},
    {0xB0760331C7AA4155, "GET_IS_TASK_ACTIVE", 2, "Ped ped, int taskIndex", "BOOL", 1},
    {0x16FFE42AB2D2DC59, "GET_PED_CAUSE_OF_DEATH", 1, "Ped ped", "Hash", 1},
    {0x7B6E7BEC1143AC86, "HAS_ENTITY_BEEN_DAMAGED_BY_ENTITY", 4, "Entity entity1, Entity entity2, BOOL p2, BOOL p3", "BOOL", 1},
    {0xFCDFF7B72D23A1AC, "HAS_ENTITY_CLEAR_LOS_TO_ENTITY", 3, "Entity entity1, Entity entity2, int traceType", "BOOL", 1},
    {0xE88F19660651D566, "HAS_ENTITY_CLEAR_LOS_TO_ENTITY_IN_FRONT", 3, "Entity entity1, Entity entity2, int traceType", "BOOL", 1},
    {0x60DFD0691A170B88, "IS_PED_IN_COVER", 3, "Ped ped, BOOL p1, BOOL p2", "BOOL", 1},
    {0x24B100C68C645951, "IS_PED_RELOADING", 1, "Ped ped", "BOOL", 1},
    {0x4E209B2C1EAD5159, "IS_PED_IN_MELEE_COMBAT", 1, "Ped ped", "BOOL", 1},
    {0x47E4E977581C5B55, "IS_PED_RAGDOLL", 1, "Ped ped", "BOOL", 1},
    {0x30E7C16B12DA8211, "_IS_WEAPON_THROWABLE", 1, "Hash weaponHash", "BOOL", 1},
    {0x9DE327631295B4C2, "IS_PED_SWIMMING", 1, "Ped ped", "BOOL", 1},
    {0x57E457CD2C0FC168, "IS_PED_SPRINTING", 1, "Ped ped", "BOOL", 1},
    {0x53E8CB4F48BFE623, "IS_PED_CLIMBING", 1, "Ped ped", "BOOL", 1},
    {0xFB92A102F1C4DFA3, "IS_PED_FALLING", 1, "Ped ped", "BOOL", 1},
    {0xCEDABC5900A0BF97, "IS_PED_JUMPING", 1, "Ped ped", "BOOL", 1},
    {0x2E0E1C2B4F6CB339, "IS_PED_IN_ANY_BOAT", 1, "Ped ped", "BOOL", 1},
    {0x6F972C1AB75A1ED0, "IS_PED_IN_ANY_TRAIN", 1, "Ped ped", "BOOL", 1},
    {0x460BC76A0E10655E, "IS_PED_ON_MOUNT", 1, "Ped ped", "BOOL", 1},
    {0x6094AD011A2EA87D, "GET_VEHICLE_PED_IS_USING", 1, "Ped ped", "Vehicle", 1},
    {0x9072C8B49907BFAD, "IS_AMBIENT_SPEECH_PLAYING", 1, "Ped ped", "BOOL", 1},
    {0x729072355FA39EC9, "IS_ANY_SPEECH_PLAYING", 1, "Ped ped", "BOOL", 1},
    {0xCC9AA18DCC7084F4, "IS_SCRIPTED_SPEECH_PLAYING", 1, "Any p0", "BOOL", 1},
    {0x932C2D096A2C3FFF, "IS_AMBIENT_SPEECH_DISABLED", 1, "Ped ped", "BOOL", 1},
    {0xF3A21BCD95725A4A, "IS_CONTROL_PRESSED", 2, "int control, Hash action", "BOOL", 1},
    {0x1CEA6BFDF248E5D9, "IS_CONTROL_ENABLED", 2, "int control, Hash action", "BOOL", 1},
};

inline constexpr size_t kGameFunctionCount = std::size(kGameFunctions);

// --- Reading a row

// The type of parameter `index` ("Hash*" of "Ped ped, Hash* weaponHash"); empty past the last.
constexpr std::string_view parameterType(const GameFunction& function, size_t index) {
    std::string_view rest = function.params;
    for (; index > 0 && !rest.empty(); --index) {
        const size_t comma = rest.find(", ");
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    }
    const std::string_view param = rest.substr(0, rest.find(", "));
    const size_t space = param.rfind(' ');
    return space == std::string_view::npos ? param : param.substr(0, space);
}

constexpr bool isPointerType(std::string_view type) { return !type.empty() && type.back() == '*'; }

// A pointer to memory of the plug-in's, not a text: the game writes through it or reads a record.
constexpr bool takesMemory(const GameFunction& function) {
    for (size_t i = 0; i < static_cast<size_t>(function.paramCount); ++i) {
        const std::string_view type = parameterType(function, i);
        if (isPointerType(type) && type != "const char*") return true;
    }
    return false;
}

// --- Checks at build time

// A text held in a type, so that the compiler prints it when a check fails.
template <size_t N>
struct Named {
    char text[N];
};
template <size_t N>
Named(const char (&)[N]) -> Named<N>;

template <size_t Row>
consteval auto nameOfRow() {
    constexpr std::string_view name = kGameFunctions[Row].name;
    Named<name.size() + 1> held{};
    for (size_t i = 0; i < name.size(); ++i) held.text[i] = name[i];
    return held;
}

// Complete only when the check holds: a failed one is an error that names the row and the
// rule it breaks, as in RowCheck<Named<18>{"GET_ENTITY_COORDS"}, Named<..>{"..."}, false>.
template <auto RowName, auto Rule, bool Holds>
struct RowCheck {
    static constexpr bool holds = true;
};
template <auto RowName, auto Rule>
struct RowCheck<RowName, Rule, false>;

namespace game_function_checks {

constexpr int listedParameters(const GameFunction& function) {
    int count = 0;
    while (!parameterType(function, static_cast<size_t>(count)).empty()) ++count;
    return count;
}

constexpr bool cellsFit(const GameFunction& function) {
    const std::string_view returns = function.returns;
    if (function.cellsRead == 0) return true;
    if (function.cellsRead == 3) return returns == "Vector3";
    return function.cellsRead == 1 && returns != "void" && returns != "Vector3";
}

// An effect, or a call handed memory of the plug-in's, is never kept; only an effect forgets.
constexpr bool cacheRuleFits(const GameFunction& function) {
    if (function.kept != Kept::never && (function.role == Role::effect || takesMemory(function))) return false;
    return function.forgets == Forgets::nothing || function.role == Role::effect;
}

constexpr bool aloneInTheTable(const GameFunction& function) {
    size_t rows = 0;
    for (const GameFunction& other : kGameFunctions) {
        rows += other.hash == function.hash || std::string_view(other.name) == function.name;
    }
    return rows == 1;
}

template <size_t Row>
constexpr bool kRowHolds =
    RowCheck<nameOfRow<Row>(), Named{"its name and its hash are in no other row"},
             aloneInTheTable(kGameFunctions[Row])>::holds &&
    RowCheck<nameOfRow<Row>(), Named{"its parameter count is the length of its parameter list"},
             listedParameters(kGameFunctions[Row]) == kGameFunctions[Row].paramCount>::holds &&
    RowCheck<nameOfRow<Row>(), Named{"it reads no cell, one of a result or three of a Vector3"},
             cellsFit(kGameFunctions[Row])>::holds &&
    RowCheck<nameOfRow<Row>(), Named{"an effect or a call handed memory is never kept, and only an effect forgets"},
             cacheRuleFits(kGameFunctions[Row])>::holds;

template <size_t... Row>
constexpr bool everyRowHolds(std::index_sequence<Row...>) {
    return (kRowHolds<Row> && ...);
}

// Never defined: reaching it makes rowNamed() no constant, and the compiler names its call.
void noRowHasThisName();

}  // namespace game_function_checks

static_assert(game_function_checks::everyRowHolds(std::make_index_sequence<kGameFunctionCount>()));

// The position of the row named `name`; a name without a row fails the build, the compiler
// naming the call.
consteval size_t rowNamed(const char* name) {
    for (size_t row = 0; row < kGameFunctionCount; ++row) {
        if (std::string_view(kGameFunctions[row].name) == name) return row;
    }
    game_function_checks::noRowHasThisName();
    return kGameFunctionCount;
}

consteval uint64_t hashOf(const char* name) { return kGameFunctions[rowNamed(name)].hash; }

// The row of `hash`, null for a function the plug-in does not call.
constexpr const GameFunction* gameFunctionOf(uint64_t hash) {
    for (const GameFunction& function : kGameFunctions) {
        if (function.hash == hash) return &function;
    }
    return nullptr;
}
