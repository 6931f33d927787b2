// The stand-in's side of the plug-in's explain hooks: each one hands what the trigger has
// already computed to the current stand-in's observers, and asks the game nothing.
#include "core/explain.h"

#include "emulator/stand_in.h"

namespace {

template <typename Hook>
void tellObservers(Hook hook) {
    if (const sim::StandIn* host = sim::currentStandIn()) {
        for (sim::RunObserver* observer : host->observers()) hook(*observer);
    }
}

}  // namespace

void explainBlock(int32_t number) {
    if (sim::StandIn* host = sim::currentStandIn()) host->enterBlock(number);
}

void explainPed(int32_t ped) {
    tellObservers([&](sim::RunObserver& o) { o.pedScanned(ped); });
}

void explainPair(int32_t first, int32_t second) {
    tellObservers([&](sim::RunObserver& o) { o.pairScanned(first, second); });
}

void explainScanEnd() {
    tellObservers([](sim::RunObserver& o) { o.scanEnded(); });
}

void explainPath(const char* line) {
    tellObservers([&](sim::RunObserver& o) { o.pathTaken(line); });
}

bool explainTest(const char* stop, bool holds, double first, double second) {
    tellObservers([&](sim::RunObserver& o) { o.testMade(stop, holds, first, second); });
    return holds;
}
