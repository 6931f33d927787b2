#include "sim/frame_store.h"

#include <algorithm>

namespace sim {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;

}  // namespace

// The first room that fits in the blocks from the one being filled on; a block of its own for
// more than a block holds.
void* FrameStore::take(size_t bytes, size_t alignment) {
    for (;; ++block_, used_ = 0) {
        if (block_ == blocks_.size()) blocks_.emplace_back(std::max(bytes, kBlockBytes));
        std::vector<std::byte>& block = blocks_[block_];
        const size_t at = (used_ + alignment - 1) / alignment * alignment;
        if (at + bytes <= block.size()) {
            used_ = at + bytes;
            return block.data() + at;
        }
    }
}

}  // namespace sim
