// The game functions the stand-in answers: one handler for each row of the plug-in's table
// (host/game_functions.h), attached to it by the row's name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "emulator/hex_text.h"
#include "host/game_functions.h"

namespace sim {

class StandIn;

using NativeArgs = std::vector<uint64_t>;
using NativeHandler = void (*)(StandIn& host, const NativeArgs& args, uint64_t* results);

struct NativeDef {
    // A name without a row fails the build here, naming it.
    consteval NativeDef(const char* name, NativeHandler answer) : row(rowNamed(name)), handler(answer) {}
    constexpr const GameFunction& function() const { return kGameFunctions[row]; }

    size_t row;
    NativeHandler handler;
};

// Null when the game has no such function (as far as the stand-in knows).
const NativeDef* findNative(uint64_t hash);
std::span<const NativeDef> allNatives();

}  // namespace sim
