// Helpers for tests that drive the plug-in through the stand-in host.
#pragma once

#include <string>

#include "core/snapshot.h"
#include "core/speech.h"
#include "emulator/linux/linux_platform.h"
#include "emulator/natives.h"
#include "sim/runner.h"
#include "scenario/scenario.h"
#include "emulator/stand_in.h"
#include "host/frame_cache.h"

namespace simtest {

// A game function's hash as a scenario writes it, in quotes: "0x4F67E8ECA7D3F667".
inline std::string quotedHash(uint64_t hash) { return "\"" + sim::hexText(hash) + "\""; }

// Parses a scenario given inline; fails the test on a bad one.
inline sim::Scenario scenario(const std::string& json) { return sim::parseScenario(json, "<inline>"); }

// Runs a scenario in a child process, from the plug-in's state right after load.
inline sim::RunResult run(const std::string& json, bool trace = false) {
    sim::LinuxPlatform platform;
    sim::RunOptions options;
    options.keepCalls = trace;
    return platform.run(scenario(json), options);
}

// The game moves only while the script waits, and the wait makes the plug-in forget the
// answers it was given: a test that changes the world between its ticks, or starts a new
// world, forgets them too.
inline void gameMoved() { frame_cache::forgetAll(); }

// The first block of a tick, after the wait that ended the tick before.
inline void newTick() {
    gameMoved();
    takeTickSnapshot();
}

// A stand-in answering calls made straight from the test, with no script running; the
// plug-in's speech records are known to it.
struct DirectHost {
    explicit DirectHost(const std::string& json) : scenario(simtest::scenario(json)), host(scenario) {
        sim::setCurrentStandIn(&host);
        host.setSpeechRecords(&speechRequest, &secondRequest);
        gameMoved();
    }
    ~DirectHost() { sim::setCurrentStandIn(nullptr); }
    // The frame passes, as during the script's wait at the end of a tick.
    void nextFrame() {
        host.advanceFrame();
        gameMoved();
    }
    DirectHost(const DirectHost&) = delete;
    DirectHost& operator=(const DirectHost&) = delete;
    sim::Scenario scenario;
    sim::StandIn host;
};

}  // namespace simtest
