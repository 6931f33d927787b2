// Room for what the records of a frame lead to (texts, arguments, ped handles), kept from one
// frame to the next: once it has held the largest frame, holding another allocates nothing.
// What it holds stays in place until it is cleared.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sim {

class FrameStore {
public:
    template <typename T>
    std::span<T> copy(std::span<const T> items) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));
        if (items.empty()) return {};
        T* into = static_cast<T*>(take(items.size_bytes(), alignof(T)));
        std::uninitialized_copy(items.begin(), items.end(), into);
        return {into, items.size()};
    }
    std::string_view copy(std::string_view text) {
        const std::span<const char> chars = copy(std::span<const char>(text));
        return {chars.data(), chars.size()};
    }
    // Forgets what it holds, keeping the room.
    void clear() {
        block_ = 0;
        used_ = 0;
    }

private:
    void* take(size_t bytes, size_t alignment);

    std::vector<std::vector<std::byte>> blocks_;
    size_t block_ = 0;  // the block being filled
    size_t used_ = 0;   // its bytes taken
};

}  // namespace sim
