// The Linux stand-in: the plug-in is linked in, its script runs on a ucontext stack, and
// every run happens in a forked child so each starts from the plug-in's state right after
// load (and a crash of the plug-in fails that run, not the runner).
#pragma once

#include "emulator/run_loop.h"

namespace sim {

class LinuxPlatform : public Platform {
public:
    RunResult run(const Stage& stage, const RunOptions& options) override;
    bool explains() const override { return true; }
    bool resumes() const override { return true; }
};

// Runs `stage` in this process (the plug-in's state is whatever it is now).
RunResult runLinkedPlugin(const Stage& stage, const RunOptions& options);

}  // namespace sim
