// The script host's eight functions, answered by the current stand-in. On Windows the
// stand-in DLL exports these under the host's decorated names.
#include "host/scripthook.h"

#include "emulator/crt_rand.h"
#include "emulator/host_functions.h"
#include "emulator/stand_in.h"

namespace {

sim::StandIn* host() { return sim::currentStandIn(); }

// The Microsoft runtime's rand() for code that runs with no stand-in in place.
uint32_t gIdleCrtState = kCrtRandSeed;

}  // namespace

namespace sim {

uint32_t simulatedTickCount() { return host() ? host()->systemTickCount() : 0; }

int32_t simulatedRand() {
    if (host()) return host()->crtRand();
    return nextCrtRand(gIdleCrtState);
}

}  // namespace sim

extern "C" {

void scriptRegister(ScriptModule module, ScriptFunction function) {
    if (host()) host()->scriptRegister(module, function);
}
void scriptUnregister(ScriptModule module) {
    if (host()) host()->scriptUnregister(module);
}
void scriptWait(uint32_t milliseconds) {
    if (host()) host()->scriptWait(milliseconds);
}
void nativeInit(uint64_t hash) {
    if (host()) host()->nativeInit(hash);
}
void nativePush64(uint64_t value) {
    if (host()) host()->nativePush64(value);
}
uint64_t* nativeCall() { return host() ? host()->nativeCall() : nullptr; }
uint64_t* getGlobalPtr(int32_t index) { return host() ? host()->getGlobalPtr(index) : nullptr; }
int32_t worldGetAllPeds(int32_t* peds, int32_t capacity) {
    return host() ? host()->worldGetAllPeds(peds, capacity) : 0;
}

}  // extern "C"
