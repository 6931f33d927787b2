// Loading and freeing drawl.asi again and again in one process, as a player's game does when
// its script host reloads scripts: each cycle must start afresh, register and unregister its
// own module handle, and leave no handle or memory behind.
#include "emulator/windows/load_cycles.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "emulator/windows/windows_platform.h"

namespace sim {

namespace {

constexpr size_t kCyclesCompared = 10;

struct ProcessUsage {
    uintptr_t nextHandle = 0;
    SIZE_T committedPrivateBytes = 0;
};

// Handles are handed out from the lowest free slot, so the value a new one gets rises with
// every handle left open (the handle-count query is not answered under every loader).
uintptr_t nextHandleValue() {
    const HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const auto value = reinterpret_cast<uintptr_t>(probe);
    if (probe) CloseHandle(probe);
    return value;
}

// Every committed private page of the process: heaps, fiber stacks, the plug-in's data.
SIZE_T committedPrivateBytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* address = nullptr; VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    }
    return total;
}

ProcessUsage processUsage() { return ProcessUsage{nextHandleValue(), committedPrivateBytes()}; }

std::string timeline(const RunResult& result) {
    std::string text;
    for (const SpeechEvent& line : result.speech) text += std::to_string(line.tick) + " " + line.line + "\n";
    return text;
}

}  // namespace

// The least of the cycles' committed memory from `first` on, over a run of cycles: a cycle's
// passing use (a thread's stack freed only after the next one ends) is no leak, and what one
// cycle leaks shows in every one after it.
SIZE_T leastCommitted(const std::vector<SIZE_T>& committed, size_t first) {
    const size_t end = std::min(first + kCyclesCompared, committed.size());
    return *std::min_element(committed.begin() + static_cast<ptrdiff_t>(first), committed.begin() + static_cast<ptrdiff_t>(end));
}

int checkLoadCycles(const std::string& pluginPath, const Stage& stage, int cycles, int settledCycle) {
    WindowsPlatform platform(pluginPath);
    std::string firstTimeline;
    uintptr_t settledHandle = 0;
    std::vector<SIZE_T> committed;  // after each cycle
    int failures = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const RunResult result = platform.run(stage, RunOptions{});
        if (!result.error.empty()) {
            std::cout << "   [MISSED] cycle " << cycle << ": " << result.error << "\n";
            ++failures;
            continue;
        }
        const std::string said = timeline(result);
        if (cycle == 1) firstTimeline = said;
        if (said.empty() || said != firstTimeline) {
            std::cout << "   [MISSED] cycle " << cycle << " said " << result.speech.size()
                      << " lines, not the first cycle's timeline\n";
            ++failures;
        }
        if (GetModuleHandleA(pluginPath.c_str())) {
            std::cout << "   [MISSED] cycle " << cycle << " left " << pluginPath << " loaded\n";
            ++failures;
        }
        const ProcessUsage usage = processUsage();
        if (cycle == settledCycle) settledHandle = usage.nextHandle;
        committed.push_back(usage.committedPrivateBytes);
    }
    const uintptr_t lastHandle = nextHandleValue();
    const size_t lastFrom = committed.size() > kCyclesCompared ? committed.size() - kCyclesCompared : 0;
    const SIZE_T settledBytes = leastCommitted(committed, static_cast<size_t>(settledCycle - 1));
    const SIZE_T lastBytes = leastCommitted(committed, lastFrom);
    std::cout << "   " << cycles << " cycles of load, " << stage.durationMs << " ms of ticks and unload; "
              << "each registered and unregistered its own module handle and said the same lines\n";
    std::cout << "   next handle 0x" << std::hex << settledHandle << " after cycle " << std::dec << settledCycle << ", 0x"
              << std::hex << lastHandle << std::dec << " after cycle " << cycles << "; least committed over " << kCyclesCompared
              << " cycles from cycle " << settledCycle << ": " << settledBytes / 1024 << " KiB, over the last " << kCyclesCompared
              << ": " << lastBytes / 1024 << " KiB\n";
    if (lastHandle > settledHandle) {
        std::cout << "   [MISSED] handles were left open\n";
        ++failures;
    }
    // The heap may round a little either way; a leak of one cycle's fiber stack or image would
    // be a mebibyte or more.
    constexpr SIZE_T kHeapSlackBytes = 256 * 1024;
    if (lastBytes > settledBytes + kHeapSlackBytes) {
        std::cout << "   [MISSED] committed memory grew by " << (lastBytes - settledBytes) / 1024 << " KiB\n";
        ++failures;
    }
    std::cout << "   " << (failures ? "FAIL" : "PASS") << "\n";
    return failures ? 1 : 0;
}

}  // namespace sim
