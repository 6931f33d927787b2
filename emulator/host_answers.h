// Answers for the plug-in from elsewhere than the stand-in's world: a replay answers every
// call from a recording, in the recording's order, and its frames follow the recording's
// clocks. The stand-in still counts frames and ticks, plays the speech requests and tells its
// observers. The answers may live in another module than the stand-in (drawl-sim.exe and the
// stand-in DLL): they read it through its inline readings alone, and a failure they find is
// handed back through failure().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/natives.h"
#include "emulator/plugin_loader.h"

namespace sim {

class StandIn;

// When a frame runs: game time since the run began, and both clocks.
struct FrameClock {
    uint64_t offsetMs = 0;
    uint32_t gameTimer = 0;
    uint32_t tickCount = 0;
};

// How the answers' source ends, once the run is over and the rest of it read: handed back
// with the run's result from the process that ran it.
struct SourceEnd {
    bool known = false;      // false when the run never got to ask (it did not start, or crashed)
    std::string note;        // where the source's readable part ends, when that is not its end in good order
    bool damaged = false;    // a damaged source fails the command, however the run went
    uint64_t reachedMs = 0;  // the game time the source's last clock reading reaches
};

class HostAnswers {
public:
    virtual ~HostAnswers() = default;
    // The plug-in is loaded: where its cells are, for pointers to be named by them.
    virtual void pluginLoaded(const PluginLoader& loader) = 0;
    // The clock of the next frame the script runs in; false when there is none: the run is over.
    virtual bool nextFrame(StandIn& host, FrameClock& clock) = 0;
    // Answers a native in `results` (and through its pointers); null for no result.
    virtual uint64_t* answerCall(StandIn& host, const NativeDef& def, const NativeArgs& args, uint64_t* results) = 0;
    virtual uint64_t* answerGlobal(StandIn& host, int32_t index) = 0;
    virtual int32_t answerPeds(StandIn& host, int32_t* peds, int32_t capacity) = 0;
    virtual uint32_t answerTickCount(StandIn& host) = 0;
    virtual int32_t answerRand(StandIn& host) = 0;
    // The script asks to wait, before it hands control back.
    virtual void waitAsked(StandIn& host, uint32_t milliseconds) = 0;
    // A call the stand-in plays with its own handler once answered: a speech request.
    virtual bool playedByStandIn(const NativeDef& def) const = 0;
    // Why the run must stop, once an answer found it must; empty until then.
    virtual const std::string& failure() const = 0;
    // What the answers have to say of the run, for its report, once it is over.
    virtual std::vector<std::string> notes() const { return {}; }
    // Reads what is left of the source once the run is over, and says how it ends.
    virtual SourceEnd sourceEnd() { return {}; }
};

}  // namespace sim
