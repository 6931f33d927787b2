// Watches a run as it happens: the tools (the trace, --why, the progress line, the soak's
// spacing rules) attach observers to the stand-in instead of the stand-in knowing them. The
// hooks of a call, a draw or a test are called on the script's stack, inside the tick; each
// does nothing unless the observer needs it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "emulator/natives.h"

namespace sim {

class PluginLoader;
class StandIn;
struct RunResult;
struct SpeechEvent;

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The plug-in is loaded, before its registration is checked and its script first runs.
    virtual void runStarted(const StandIn& /*host*/, const PluginLoader& /*loader*/) {}
    // The script handed control back at the end of a frame. What an observer hands back ends
    // the run with that error (a trace that cannot be written); empty goes on.
    virtual std::string frameEnded(const StandIn& /*host*/) { return {}; }
    // The script's last frame is over, before the plug-in is unloaded: the observer finishes
    // and leaves in `result` what it found; an error it hands back fails the run.
    virtual std::string runEnded(const StandIn& /*host*/, RunResult& /*result*/) { return {}; }
    // One of the host's own functions beyond natives ran: "scriptWait" (`value` the ms),
    // "getGlobalPtr" (the global's index), "worldGetAllPeds" (the capacity).
    virtual void hostFunctionCalled(const StandIn& /*host*/, const char* /*function*/, int64_t /*value*/) {}
    // A native ran; its answer is in place.
    virtual void nativeCalled(const StandIn& /*host*/, uint64_t /*hash*/) {}
    // A native ran and was answered (`answer` null when the host handed back no result);
    // `saidByIt` are the speech requests the call made.
    virtual void callAnswered(const StandIn& /*host*/, const NativeDef& /*def*/, const NativeArgs& /*args*/,
                              const uint64_t* /*answer*/, std::span<const SpeechEvent> /*saidByIt*/) {}
    // The C runtime's rand() answered `value`.
    virtual void crtRandDrawn(const StandIn& /*host*/, int32_t /*value*/) {}
    // A well-formed speech request was recorded.
    virtual void speechRecorded(const StandIn& /*host*/, const SpeechEvent& /*event*/) {}

    // The Linux build's explain hooks: the tick enters block `number`; its scan turns to a ped
    // or a pair, or ends; it turns to the tests of one line; a named test held or failed.
    virtual void blockEntered(const StandIn& /*host*/, int32_t /*number*/) {}
    virtual void pedScanned(int32_t /*ped*/) {}
    virtual void pairScanned(int32_t /*first*/, int32_t /*second*/) {}
    virtual void scanEnded() {}
    virtual void pathTaken(const char* /*line*/) {}
    virtual void testMade(const char* /*stop*/, bool /*holds*/, double /*first*/, double /*second*/) {}
};

}  // namespace sim
