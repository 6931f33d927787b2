// The Microsoft C runtime's rand(): the generator the shipped plug-in draws from, so Linux and
// Windows runs draw the same numbers. Its state starts at the runtime's default seed, 1.
#pragma once

#include <cstdint>

constexpr uint32_t kCrtRandSeed = 1;

inline int32_t nextCrtRand(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
}
