// Every control the plug-in asks about, on which pad and with which query. A scenario that
// holds down a control no trigger asks about would only make its run miss, so the reader
// refuses it; one asked about on another pad stays allowed, to show that pad is not heard.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sim {

enum class ControlQuery { pressed, enabled };

struct AskedControl {
    int32_t pad;
    uint32_t hash;
    std::string_view name;  // the game's name where we know it, else empty
    ControlQuery query;
};

std::span<const AskedControl> askedControls();
// The first entry for `hash` with `query`, on any pad; null when no trigger asks about it.
const AskedControl* findAskedControl(uint32_t hash, ControlQuery query);

}  // namespace sim
