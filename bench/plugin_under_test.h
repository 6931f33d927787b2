// One copy of the plug-in running in a benchmark world: loaded and warmed up against the
// stand-in with the game moving, then held still until its ticks repeat, then replayed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bench/bench_host.h"
#include "bench/moving_world.h"
#include "emulator/linux/ucontext_script.h"
#include "scenario/scenario.h"
#include "emulator/stand_in.h"

namespace bench {

// The entry and speech records of one renamed copy of the plug-in.
struct PluginCopy {
    const char* name;
    int32_t (*entry)(ScriptModule module, uint32_t reason);
    const void* mainRecord;
    const void* secondRecord;
};

// The copy built as the plug-in ships, and the same code without its frame cache.
const PluginCopy& cachedCopy();
const PluginCopy& uncachedCopy();

class PluginUnderTest {
public:
    PluginUnderTest(const PluginCopy& copy, const sim::Scenario& world);
    ~PluginUnderTest();
    PluginUnderTest(const PluginUnderTest&) = delete;
    PluginUnderTest& operator=(const PluginUnderTest&) = delete;

    // Runs the world's duration with the game moving: the fight counts its seconds, latches
    // and draws settle. False with `error` set when the run fails.
    bool warmUp(std::string& error);
    // Runs ticks with the game held still until two in a row ask and hear the same.
    bool settle(std::string& error);
    const TickRecord& steadyTick() const { return steady_; }

    // Points the host functions at the steady tick's record, or another; then replayTick runs
    // one tick.
    void startReplay() { startReplay(steady_); }
    void startReplay(const TickRecord& record);
    void replayTick();

    // Starts the script with no warm-up, for a run from the plug-in's load on.
    void startScript();
    // One tick, the game moving frame by frame as `motion` says; what the host told the
    // plug-in goes into `record`.
    bool movingTick(const WorldMotion& motion, TickRecord& record, std::string& error);
    sim::StandIn& standIn() { return standIn_; }

private:
    bool liveTick(bool gameMoves, std::string& error, const WorldMotion* motion = nullptr);

    const PluginCopy& copy_;
    sim::StandIn standIn_;
    sim::UcontextScript script_;
    TickRecord steady_;
};

}  // namespace bench
