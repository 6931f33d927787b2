// The plug-in's whole state between two ticks, as the bytes a recording's keyframe carries:
// written by the recording build at the end of a tick, read back by the Linux build to take
// up a replay there. Every field of every record, fixed-width and little-endian in the
// record's order, so a Windows build's state reads back on Linux. Left out: the frame cache,
// empty at the end of a tick, and the two speech records, which every line fills afresh
// before handing one over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "core/trigger_states.h"

inline constexpr size_t kLongestVoice = 63;

// Plain data throughout, so a state is copied as it stands.
struct PluginState {
    TickSnapshot tick;
    FightState fight;
    AimState aim;
    CooldownGates gates;
    TriggerStates triggers;
    char voice[kLongestVoice + 1] = {};  // what tick.voiceName points at
};

// The shared records as they stand, with `triggers`.
std::vector<uint8_t> savePluginState(const TriggerStates& triggers);

// False, with `error` saying why, for bytes that are not a state of this build's records.
bool decodePluginState(std::span<const uint8_t> bytes, PluginState& state, std::string& error);

// Puts the shared records back as `state` has them; tick.voiceName then points into `state`.
void restoreSharedState(const PluginState& state);
