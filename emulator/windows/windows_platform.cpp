#include "emulator/windows/windows_platform.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "emulator/stand_in.h"
#include "emulator/windows/dll_plugin.h"
#include "emulator/windows/pe_image.h"

namespace sim {

RunResult WindowsPlatform::run(const Stage& stage, const RunOptions& options) {
    // Locals are destroyed in reverse order, so the script's fiber is deleted before the loader's
    // destructor can free the module whose code it runs.
    DllPluginLoader loader(pluginPath_);
    FiberScript context;
    return runStage(stage, loader, context, options);
}

namespace {

// --- Watching the entry: every notification the loader sends, on whichever thread.

struct Notification {
    DWORD reason;
    DWORD thread;
    BOOL result;
};
constexpr int kMaxNotifications = 64;
Notification gNotifications[kMaxNotifications];
// Goes on counting after the array is full, so readers must cap it at kMaxNotifications.
std::atomic<int> gNotificationCount{0};
pe::DllEntry gRealEntry = nullptr;

// The real entry runs first so that its result can be recorded. fetch_add gives each call a slot
// of its own, even when threads overlap. Once the 64 slots are used up, notifications still reach
// the real entry but are no longer recorded.
BOOL WINAPI watchedEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    const BOOL result = gRealEntry(module, reason, reserved);
    const int slot = gNotificationCount.fetch_add(1);
    if (slot < kMaxNotifications) gNotifications[slot] = {reason, GetCurrentThreadId(), result};
    return result;
}

// Picks by thread because other threads of the process may start or end during the check and add
// notifications of their own.
std::vector<Notification> notificationsOn(DWORD thread) {
    std::vector<Notification> seen;
    const int count = std::min(gNotificationCount.load(), kMaxNotifications);
    for (int i = 0; i < count; ++i) {
        if (gNotifications[i].thread == thread) seen.push_back(gNotifications[i]);
    }
    return seen;
}

std::string describe(const std::vector<Notification>& seen) {
    std::ostringstream text;
    text << seen.size() << " seen";
    for (const Notification& n : seen) text << ", reason " << n.reason << " returned " << n.result;
    return text.str();
}

// Describes only the calls from index `from` on. A step passes the list's size from before it
// began, so earlier calls stay out; `from` must not be greater than the size, as the subtraction
// is unsigned.
std::string describe(const std::vector<HostCall>& calls, size_t from) {
    std::ostringstream text;
    text << calls.size() - from << " host calls";
    for (size_t i = from; i < calls.size(); ++i) text << ", " << calls[i].function << "(0x" << std::hex << calls[i].value << std::dec << ")";
    return text.str();
}

// Holds only when exactly one call was added since `from`, so a second registration fails the
// check just as a missing one does.
bool onlyCall(const std::vector<HostCall>& calls, size_t from, const char* function, HMODULE module) {
    return calls.size() == from + 1 && calls[from].function == function &&
           calls[from].value == reinterpret_cast<uintptr_t>(module);
}

// Counts and prints each expectation as it is tested. A miss does not end the check by itself, so
// one run can report several.
struct Findings {
    int checked = 0;
    int missed = 0;
    void expect(bool held, const std::string& what, const std::string& detail) {
        ++checked;
        if (!held) ++missed;
        std::cout << "   " << (held ? "[met]    " : "[MISSED] ") << what << ": " << detail << "\n";
    }
};

// Ends at once, because only the notifications around its start and end matter.
DWORD WINAPI idleThread(LPVOID) { return 0; }

}  // namespace

int checkEntry(const std::string& pluginPath) {
    Stage stage;
    stage.durationMs = 1;
    // The host keeps a reference to the stage, so the stage is declared first and outlives it.
    StandIn host(stage);
    setCurrentStandIn(&host);
    // A reference to the live list, not a copy: it grows as the plug-in calls the host, and the
    // steps below compare it with a size noted earlier.
    const std::vector<HostCall>& calls = host.hostCalls();
    Findings findings;
    std::cout << "== " << pluginPath << ": the entry under the stand-in host\n";

    // Process attach, as the game's host loads the plug-in.
    const HMODULE module = LoadLibraryA(pluginPath.c_str());
    findings.expect(module != nullptr, "LoadLibrary succeeds, so process attach returned true",
                    module ? "loaded" : "error " + std::to_string(GetLastError()));
    if (!module) return 1;
    findings.expect(onlyCall(calls, 0, "scriptRegister", module), "process attach registers one script with the module's own handle",
                    describe(calls, 0));
    const auto script = reinterpret_cast<uintptr_t>(host.registeredScript());
    const auto base = reinterpret_cast<uintptr_t>(module);
    findings.expect(script > base && script < base + pe::imageSize(module), "the registered script lies inside drawl.asi",
                    "script at +0x" + [&] {
                        std::ostringstream s;
                        s << std::hex << script - base;
                        return s.str();
                    }());

    // From here on every notification the loader sends passes through watchedEntry.
    pe::DllEntry* slot = pe::loaderEntrySlot(module);
    // The slot is a reserved field of the loader's entry, so it is compared with the header's
    // entry point before anything is written to it. If they differ, the check ends here with the
    // slot untouched.
    const pe::DllEntry headerEntry = pe::headerEntryPoint(module);
    findings.expect(slot && *slot == headerEntry, "the loader calls the entry point the PE header names",
                    slot ? "found in the loader's module list" : "module not in the loader's list");
    if (!slot || *slot != headerEntry) return 1;
    // Saved before the slot is changed, since watchedEntry calls through it from the first
    // notification on.
    gRealEntry = *slot;
    *slot = &watchedEntry;

    // A thread of our own: the system notifies the entry with 2 on its start and 3 on its end.
    size_t callsBefore = calls.size();
    DWORD threadId = 0;
    const HANDLE thread = CreateThread(nullptr, 0, &idleThread, nullptr, 0, &threadId);
    if (thread) {
        // A thread's handle is signalled only after its detach notifications have run, so both
        // records are in place when the wait returns.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    const std::vector<Notification> onThread = notificationsOn(threadId);
    const bool attachThenDetach = onThread.size() == 2 && onThread[0].reason == DLL_THREAD_ATTACH &&
                                  onThread[1].reason == DLL_THREAD_DETACH && onThread[0].result == 1 && onThread[1].result == 1;
    findings.expect(thread && attachThenDetach, "a new thread's attach (2) and detach (3) reach the entry, each returning 1",
                    describe(onThread));
    findings.expect(calls.size() == callsBefore, "thread attach and detach make no host call", describe(calls, callsBefore));

    // Reasons the system never sends, straight into the entry point.
    for (const DWORD reason : {DWORD{4}, DWORD{5}, DWORD{0x7FFFFFFF}, DWORD{0xFFFFFFFF}}) {
        callsBefore = calls.size();
        // Goes through the header's address and not the slot, so watchedEntry does not see these
        // calls and they take up no notification slots.
        const BOOL result = headerEntry(module, reason, nullptr);
        findings.expect(result == 1 && calls.size() == callsBefore,
                        "reason " + std::to_string(reason) + " returns 1 and makes no host call",
                        "returned " + std::to_string(result) + ", " + describe(calls, callsBefore));
    }

    // Process detach, as the host unloads the plug-in.
    callsBefore = calls.size();
    FreeLibrary(module);
    std::vector<Notification> detaches;
    // FreeLibrary sends process detach on the thread that calls it, so this thread's records are
    // enough. Process attach is not among them, as it ran before the slot was replaced.
    for (const Notification& n : notificationsOn(GetCurrentThreadId())) {
        if (n.reason == DLL_PROCESS_DETACH) detaches.push_back(n);
    }
    findings.expect(detaches.size() == 1 && detaches[0].result == 1, "FreeLibrary notifies process detach (0), which returns 1",
                    describe(detaches));
    findings.expect(onlyCall(calls, callsBefore, "scriptUnregister", module),
                    "process detach unregisters the module's scripts with the same handle", describe(calls, callsBefore));
    findings.expect(GetModuleHandleA(pluginPath.c_str()) == nullptr, "drawl.asi is unloaded afterwards",
                    GetModuleHandleA(pluginPath.c_str()) ? "still loaded" : "unloaded");

    // The host is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    setCurrentStandIn(nullptr);
    std::cout << "   " << (findings.missed ? "FAIL" : "PASS") << ": " << findings.checked - findings.missed << " of "
              << findings.checked << " checks held\n";
    return findings.missed ? 1 : 0;
}

}  // namespace sim
