// The one path by which every game function is reached: nativeInit, one nativePush64 per
// argument in order, nativeCall. Between two waits the game does not move, so with the frame
// cache (DRAWL_FRAME_CACHE, on unless built with 0) a reading of the world is asked once and
// its answer kept until the next wait.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/frame_cache.h"
#include "host/scripthook.h"

#ifndef DRAWL_FRAME_CACHE
#define DRAWL_FRAME_CACHE 1
#endif

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// How the frame cache treats one native: whether its answer is kept, and what its call
// makes the game answer differently afterwards. Rows of the table in host/natives.h.
enum class Kept : uint8_t {
    never,                  // a fresh answer every time, written through a pointer, or an effect
    tillWait,               // a reading of the world
    tillWaitOrDamageClear,  // also forgotten when the player's damage record is cleared
};
enum class Forgets : uint8_t { nothing, damageAnswers, everything };

struct NativeRule {
    uint64_t hash;
    Kept kept = Kept::tillWait;
    Forgets forgets = Forgets::nothing;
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

inline float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline float lowFloat(uint64_t cell) { return floatFromBits(static_cast<uint32_t>(cell)); }

// Results: an int32 or a float in the low half of a cell, a triple in three cells.
inline frame_cache::Answer readAnswer(const uint64_t* cells, int cellCount) {
    frame_cache::Answer answer;
    answer.given = cells != nullptr;
    for (int i = 0; answer.given && i < cellCount; ++i) answer.low[i] = static_cast<uint32_t>(cells[i]);
    return answer;
}

template <typename... Args>
inline const uint64_t* callHost(uint64_t hash, Args... args) {
    nativeInit(hash);
    (nativePush64(encode(args)), ...);
    return nativeCall();
}

constexpr frame_cache::AnswerGroup groupOf(Kept kept) {
    return kept == Kept::tillWaitOrDamageClear ? frame_cache::AnswerGroup::damage
                                               : frame_cache::AnswerGroup::world;
}

// The answer kept since the last forgetting, or the host's, kept for the next time it is
// asked; when the table is full, the host's alone.
template <NativeRule Rule, int Cells, typename... Args>
inline frame_cache::Answer askOnce(Args... args) {
    static_assert(sizeof...(Args) <= frame_cache::kMaxKeyArgs, "too many arguments for a kept answer");
    static_assert(Rule.forgets == Forgets::nothing, "a call that changes the game's answers cannot be kept");
    const uint64_t words[sizeof...(Args) + 1] = {encode(args)..., 0};
    const frame_cache::Key key{Rule.hash, words, sizeof...(Args), groupOf(Rule.kept)};
    bool kept;
    frame_cache::Slot* slot = frame_cache::seek(key, kept);
    if (kept) return slot->answer();
    const frame_cache::Answer answer = readAnswer(callHost(Rule.hash, args...), Cells);
    if (slot) frame_cache::keep(*slot, key, answer);
    return answer;
}

// Asked of the host every time; afterwards the answers the call may change are forgotten.
template <NativeRule Rule, int Cells, typename... Args>
inline frame_cache::Answer askEveryTime(Args... args) {
    const frame_cache::Answer answer = readAnswer(callHost(Rule.hash, args...), Cells);
    if constexpr (Rule.forgets == Forgets::everything) frame_cache::forgetAll();
    if constexpr (Rule.forgets == Forgets::damageAnswers) {
        frame_cache::forgetGroup(frame_cache::AnswerGroup::damage);
    }
    return answer;
}

}  // namespace native_detail

// Runs one native and hands back what the caller reads of its first `Cells` result cells.
template <NativeRule Rule, int Cells, typename... Args>
inline frame_cache::Answer invokeNative(Args... args) {
#if DRAWL_FRAME_CACHE
    if constexpr (Rule.kept == Kept::never) return native_detail::askEveryTime<Rule, Cells>(args...);
    else return native_detail::askOnce<Rule, Cells>(args...);
#else
    return native_detail::readAnswer(native_detail::callHost(Rule.hash, args...), Cells);
#endif
}

// A null result pointer reads as zero: the game must never crash on a host that misbehaves.
template <NativeRule Rule, typename... Args>
inline int32_t nativeInt(Args... args) {
    const frame_cache::Answer answer = invokeNative<Rule, 1>(args...);
    return answer.given ? static_cast<int32_t>(answer.low[0]) : 0;
}

template <NativeRule Rule, typename... Args>
inline bool nativeBool(Args... args) {
    return nativeInt<Rule>(args...) != 0;
}

template <NativeRule Rule, typename... Args>
inline float nativeFloat(Args... args) {
    const frame_cache::Answer answer = invokeNative<Rule, 1>(args...);
    return answer.given ? native_detail::floatFromBits(answer.low[0]) : 0.0f;
}

template <NativeRule Rule, typename... Args>
inline Vec3 nativeVec3(Args... args) {
    const frame_cache::Answer answer = invokeNative<Rule, 3>(args...);
    if (!answer.given) return Vec3{};
    return Vec3{native_detail::floatFromBits(answer.low[0]), native_detail::floatFromBits(answer.low[1]),
                native_detail::floatFromBits(answer.low[2])};
}

template <NativeRule Rule, typename... Args>
inline void nativeVoid(Args... args) {
    invokeNative<Rule, 0>(args...);
}

// Hands control to the game for at least `milliseconds` (0: until the next frame). The
// game moves meanwhile, so every kept answer is forgotten first.
inline void waitForGame(uint32_t milliseconds) {
#if DRAWL_FRAME_CACHE
    frame_cache::forgetAll();
#endif
    scriptWait(milliseconds);
}
