// The stand-in's side of the plug-in's explain hooks: each one hands what the trigger has
// already computed to the current stand-in's recorder, and asks the game nothing.
#include "core/explain.h"

#include "emulator/stand_in.h"

namespace {

sim::WhyRecorder* recorder() {
    sim::StandIn* host = sim::currentStandIn();
    return host ? &host->why() : nullptr;
}

}  // namespace

void explainBlock(int32_t number) {
    sim::StandIn* host = sim::currentStandIn();
    if (host) host->why().enterBlock(number, host->tickIndex(), static_cast<uint32_t>(host->offsetMs()));
}

void explainPed(int32_t ped) {
    if (sim::WhyRecorder* why = recorder()) why->ped(ped);
}

void explainPair(int32_t first, int32_t second) {
    if (sim::WhyRecorder* why = recorder()) why->pair(first, second);
}

void explainScanEnd() {
    if (sim::WhyRecorder* why = recorder()) why->scanEnd();
}

void explainPath(const char* line) {
    if (sim::WhyRecorder* why = recorder()) why->path(line);
}

bool explainTest(const char* stop, bool holds, double first, double second) {
    if (sim::WhyRecorder* why = recorder()) why->test(stop, holds, first, second);
    return holds;
}
