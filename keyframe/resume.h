// A replay's way into the plug-in: the Linux build can take up its loop where a recording's
// keyframe left it, instead of starting afresh.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/trigger_states.h"

// Keeps `state` (a keyframe's bytes) for the script's next start; false, with `error` saying
// why, for bytes that are not a state of this build. Empty bytes: the next start is afresh.
bool resumeFromKeyframe(std::span<const uint8_t> state, std::string& error);

// At the script's start: true, with the shared records and `triggers` as the kept state had
// them, when one was kept; it is then used up.
bool takeUpResumedState(TriggerStates& triggers);
