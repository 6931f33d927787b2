// The Windows stand-in: drawl.asi is loaded with LoadLibrary exactly as the game's script
// host loads it, its script runs on a fiber, and its imports of GetTickCount and rand are
// pointed at the simulated clock and random source. Each run loads the module afresh, so
// it starts from the plug-in's state right after load.
#pragma once

#include <string>

#include "emulator/run_loop.h"

namespace sim {

class WindowsPlatform : public Platform {
public:
    explicit WindowsPlatform(std::string pluginPath) : pluginPath_(std::move(pluginPath)) {}
    RunResult run(const Stage& stage, const RunOptions& options) override;

private:
    std::string pluginPath_;
};

// Checks drawl.asi's entry for every kind of notification against the stand-in, printing
// each finding; 0 when all hold, 1 otherwise.
int checkEntry(const std::string& pluginPath);

}  // namespace sim
