// Hashes as messages and traces write them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

// "0x" and sixteen hexadecimal digits.
inline std::string hexText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace sim
