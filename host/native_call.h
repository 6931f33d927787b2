// The one path by which every game function is reached: nativeInit, one nativePush64 per
// argument in order, nativeCall.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/scripthook.h"

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

namespace native_detail {

// Integers, handles and booleans travel as 32 bits in the low half, high half zero;
// floats as their bit pattern in the low half; pointers whole.
inline uint64_t encode(int32_t value) { return static_cast<uint32_t>(value); }
inline uint64_t encode(uint32_t value) { return value; }
inline uint64_t encode(bool value) { return value ? 1u : 0u; }
inline uint64_t encode(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
template <typename T>
inline uint64_t encode(T* pointer) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

inline float lowFloat(uint64_t cell) {
    const uint32_t bits = static_cast<uint32_t>(cell);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace native_detail

// Runs one native; the result cells are those the host hands back, or null.
template <typename... Args>
inline const uint64_t* invokeNative(uint64_t hash, Args... args) {
    nativeInit(hash);
    (nativePush64(native_detail::encode(args)), ...);
    return nativeCall();
}

// A null result pointer reads as zero: the game must never crash on a host that misbehaves.
template <typename... Args>
inline int32_t nativeInt(uint64_t hash, Args... args) {
    const uint64_t* cells = invokeNative(hash, args...);
    return cells ? static_cast<int32_t>(static_cast<uint32_t>(cells[0])) : 0;
}

template <typename... Args>
inline bool nativeBool(uint64_t hash, Args... args) {
    return nativeInt(hash, args...) != 0;
}

template <typename... Args>
inline float nativeFloat(uint64_t hash, Args... args) {
    const uint64_t* cells = invokeNative(hash, args...);
    return cells ? native_detail::lowFloat(cells[0]) : 0.0f;
}

template <typename... Args>
inline Vec3 nativeVec3(uint64_t hash, Args... args) {
    const uint64_t* cells = invokeNative(hash, args...);
    if (!cells) return Vec3{};
    return Vec3{native_detail::lowFloat(cells[0]), native_detail::lowFloat(cells[1]),
                native_detail::lowFloat(cells[2])};
}

template <typename... Args>
inline void nativeVoid(uint64_t hash, Args... args) {
    invokeNative(hash, args...);
}
