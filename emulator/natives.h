// The game functions the stand-in answers, one handler per hash.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

class StandIn;

using NativeArgs = std::vector<uint64_t>;
using NativeHandler = void (*)(StandIn& host, const NativeArgs& args, uint64_t* results);

struct NativeDef {
    uint64_t hash;
    const char* name;
    int paramCount;
    const char* params;   // the game's parameter list, "Ped ped, BOOL p1"
    const char* returns;  // the game's result type, "void" for none
    NativeHandler handler;
};

// Null when the game has no such function (as far as the stand-in knows).
const NativeDef* findNative(uint64_t hash);
std::span<const NativeDef> allNatives();

}  // namespace sim
