// Helpers for tests that drive the plug-in through the stand-in host.
#pragma once

#include <string>

#include "emulator/linux/linux_platform.h"
#include "emulator/runner.h"
#include "emulator/scenario.h"

namespace simtest {

// Parses a scenario given inline; fails the test on a bad one.
inline sim::Scenario scenario(const std::string& json) { return sim::parseScenario(json, "<inline>"); }

// Runs a scenario in a child process, from the plug-in's state right after load.
inline sim::RunResult run(const std::string& json, bool trace = false) {
    sim::LinuxPlatform platform;
    sim::RunOptions options;
    options.trace = trace;
    return platform.run(scenario(json), options);
}

}  // namespace simtest
