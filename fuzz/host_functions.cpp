// The script host's eight functions, and the operating system's clock and the C runtime's
// rand() as the plug-in sees them, answered by the fuzz host of the run.
#include <cstdint>

#include "emulator/crt_rand.h"
#include "fuzz/fuzz_host.h"
#include "host/scripthook.h"

namespace {

fuzz::FuzzHost* host() { return fuzz::currentHost(); }

// The Microsoft runtime's generator, for calls made while no run is on.
uint32_t gIdleRandState = kCrtRandSeed;

}  // namespace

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

uint32_t GetTickCount() { return host() ? host()->tickCount() : 0; }

int rand() noexcept {
    if (host()) return host()->crtRand();
    return nextCrtRand(gIdleRandState);
}

}  // extern "C"
