// Watches a run as it happens, for checks that must not keep the whole run in memory (the
// soak's spacing rules). Every hook is called on the script's stack, inside the tick.
#pragma once

#include <cstdint>

namespace sim {

class StandIn;
struct SpeechEvent;

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // A native ran; its answer is in place.
    virtual void nativeCalled(const StandIn& host, uint64_t hash) = 0;
    // The C runtime's rand() answered `value`.
    virtual void crtRandDrawn(const StandIn& host, int32_t value) = 0;
    // A well-formed speech request was recorded.
    virtual void speechRecorded(const StandIn& host, const SpeechEvent& event) = 0;
};

}  // namespace sim
