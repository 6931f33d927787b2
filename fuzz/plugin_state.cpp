#include "fuzz/plugin_state.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" unsigned char drawl_plugin_data_begin[];
extern "C" unsigned char drawl_plugin_data_end[];
extern "C" unsigned char drawl_plugin_bss_begin[];
extern "C" unsigned char drawl_plugin_bss_end[];

namespace fuzz {

namespace {

struct Block {
    unsigned char* begin;
    unsigned char* end;
    std::vector<unsigned char> image;

    size_t size() const { return static_cast<size_t>(end - begin); }
    bool holds(uintptr_t at, size_t bytes) const {
        const auto from = reinterpret_cast<uintptr_t>(begin);
        const auto to = reinterpret_cast<uintptr_t>(end);
        return at >= from && at <= to && bytes <= to - at;
    }
};

Block gBlocks[] = {{drawl_plugin_data_begin, drawl_plugin_data_end, {}},
                   {drawl_plugin_bss_begin, drawl_plugin_bss_end, {}}};

// Unseen by the address sanitizer: the blocks hold the redzones it puts between the
// plug-in's globals, which an instrumented copy (or the library's memcpy) would report.
// Word by word where both ends allow it; the volatile keeps the loop from becoming a memcpy.
__attribute__((no_sanitize("address"))) void copyBytes(unsigned char* to, const unsigned char* from, size_t count) {
    size_t i = 0;
    if ((reinterpret_cast<uintptr_t>(to) | reinterpret_cast<uintptr_t>(from)) % sizeof(uint64_t) == 0) {
        auto* toWords = reinterpret_cast<volatile uint64_t*>(to);
        const auto* fromWords = reinterpret_cast<const uint64_t*>(from);
        for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) toWords[i / sizeof(uint64_t)] = fromWords[i / sizeof(uint64_t)];
    }
    auto* toBytes = reinterpret_cast<volatile unsigned char*>(to);
    for (; i < count; ++i) toBytes[i] = from[i];
}

}  // namespace

size_t pluginStateBytes() { return gBlocks[0].size() + gBlocks[1].size(); }

void keepPluginStateImage() {
    for (Block& block : gBlocks) {
        if (block.size() == 0) {
            std::fprintf(stderr, "drawl-fuzz: a block of the plug-in's static state is empty; is fuzz/plugin_state.ld linked?\n");
            std::abort();
        }
        block.image.resize(block.size());
        copyBytes(block.image.data(), block.begin, block.size());
    }
}

void restorePluginState() {
    for (Block& block : gBlocks) copyBytes(block.begin, block.image.data(), block.image.size());
}

bool inPluginState(const void* address, size_t size) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    return gBlocks[0].holds(at, size) || gBlocks[1].holds(at, size);
}

}  // namespace fuzz
