// The game's text hash: Jenkins one-at-a-time over the lower-cased text.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

constexpr uint32_t joaat(std::string_view text) {
    uint32_t hash = 0;
    for (char raw : text) {
        const char c = (raw >= 'A' && raw <= 'Z') ? static_cast<char>(raw - 'A' + 'a') : raw;
        hash += static_cast<uint8_t>(c);
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

}  // namespace sim
