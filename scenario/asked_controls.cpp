/*
 * Keeps a fixed table of controls by pad and query, searched from the top.
 */
#include "scenario/asked_controls.h"

namespace sim {

namespace {

constexpr AskedControl kAsked[] = {
    {0, 0xF84FA74F, "INPUT_AIM", ControlQuery::pressed},                   // cover, unseen fire, missed shots
    {0, 0xE99D2B05, "INPUT_VEH_DRAFT_ACCELERATE", ControlQuery::pressed},  // wagon spur
    {2, 0xE99D2B05, "INPUT_VEH_DRAFT_ACCELERATE", ControlQuery::pressed},  // wagon spur
    {2, 0x5AA007D7, "INPUT_HORSE_SPRINT", ControlQuery::pressed},          // blizzard spur
    {0, 0x8FD015D8, "", ControlQuery::enabled},                            // clothing purchase
};

}  // namespace

std::span<const AskedControl> askedControls() { return kAsked; }

// The pad is not compared: 0xE99D2B05 with `pressed` gives the pad 0 entry, though pad 2 has one
// too, and with `enabled` it gives null.
const AskedControl* findAskedControl(uint32_t hash, ControlQuery query) {
    for (const AskedControl& control : kAsked) {
        if (control.hash == hash && control.query == query) return &control;
    }
    return nullptr;
}

}  // namespace sim
