// drawl-sim for Linux: the plug-in linked in, one forked run per scenario.
#include "emulator/linux/linux_platform.h"
#include "sim/runner.h"

int main(int argc, char** argv) {
    sim::LinuxPlatform platform;
    return sim::runnerMain(argc, argv, platform);
}
