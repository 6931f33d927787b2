/*
 * Holds a decoded keyframe from resumeFromKeyframe until takeUpResumedState uses it once.
 */
#include "keyframe/resume.h"

#include "keyframe/plugin_state.h"

namespace {
// Static: the restored voice text must outlive the script's start.
PluginState pending;
bool kept = false;
PluginState taken;
}  // namespace

bool resumeFromKeyframe(std::span<const uint8_t> state, std::string& error) {
    kept = false;
    if (state.empty()) return true;
    if (!decodePluginState(state, pending, error)) return false;
    kept = true;
    return true;
}

bool takeUpResumedState(TriggerStates& triggers) {
    if (!kept) return false;
    kept = false;
    // tick.voiceName will point into `taken`, so a later keyframe decoded into `pending` leaves
    // the text in use alone.
    taken = pending;
    restoreSharedState(taken);
    triggers = taken.triggers;
    return true;
}
