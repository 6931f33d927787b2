// The one path by which every game function is reached: nativeInit, one nativePush64 per
// argument in order, nativeCall. A call names its row of kGameFunctions (host/game_functions.h)
// by position. Between two waits the game does not move, so with the frame cache
// (DRAWL_FRAME_CACHE, on unless built with 0) a reading of the world is asked once and its
// answer kept until the next wait.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "host/frame_cache.h"
#include "host/game_functions.h"
#include "host/scripthook.h"

// The recording build (DRAWL_RECORD) notes every answer the host gives as it comes.
#if DRAWL_RECORD
#include "recorder/recorder.h"
#endif

#ifndef DRAWL_FRAME_CACHE
#define DRAWL_FRAME_CACHE 1
#endif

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

inline float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline float lowFloat(uint64_t cell) { return floatFromBits(static_cast<uint32_t>(cell)); }

// Results: an int32 or a float in the low half of a cell, a triple in three cells. A null
// result pointer reads as zero: the game must never crash on a host that misbehaves.
template <size_t Cells>
inline frame_cache::Answer<Cells> readAnswer(const uint64_t* cells) {
    frame_cache::Answer<Cells> answer{};
    for (size_t i = 0; cells && i < Cells; ++i) answer[i] = static_cast<uint32_t>(cells[i]);
    return answer;
}

template <typename... Args>
inline const uint64_t* callHost(uint64_t hash, Args... args) {
    nativeInit(hash);
    (nativePush64(encode(args)), ...);
    return nativeCall();
}

// Whether an argument of type T can stand for a parameter of the game's type.
template <typename T>
constexpr bool fits(std::string_view type) {
    if constexpr (std::is_pointer_v<T>) return isPointerType(type);
    else if constexpr (std::is_same_v<T, float>) return type == "float";
    else return std::is_integral_v<T> && !isPointerType(type) && type != "float";
}

template <size_t Row, typename... Args>
constexpr bool argumentsFit() {
    if (sizeof...(Args) != static_cast<size_t>(kGameFunctions[Row].paramCount)) return false;
    size_t index = 0;
    return (fits<Args>(parameterType(kGameFunctions[Row], index++)) && ...);
}

// A pointer fills its whole cell (a text is kept by its address); every other argument its low half.
template <typename T>
constexpr size_t kWordsOf = std::is_pointer_v<T> ? 2 : 1;

template <typename T>
inline void addWords(uint32_t*& word, T arg) {
    const uint64_t cell = encode(arg);
    *word++ = static_cast<uint32_t>(cell);
    if constexpr (std::is_pointer_v<T>) *word++ = static_cast<uint32_t>(cell >> 32);
}

template <typename... Args>
[[gnu::always_inline]] inline auto argumentWords(Args... args) {
    std::array<uint32_t, (kWordsOf<Args> + ... + 0)> words{};
    [[maybe_unused]] uint32_t* word = words.data();
    (addWords(word, args), ...);
    return words;
}

template <size_t Row, size_t Cells, typename... Args>
inline frame_cache::Answer<Cells> askTheGame(Args... args) {
#if DRAWL_RECORD
    const uint64_t* cells = callHost(kGameFunctions[Row].hash, args...);
    recorder::recordCall<Row>(cells, args...);
    return readAnswer<Cells>(cells);
#else
    return readAnswer<Cells>(callHost(kGameFunctions[Row].hash, args...));
#endif
}

// How the frame cache reads a question's arguments and asks the game.
template <size_t Row, size_t Cells>
struct GameAsker {
    template <typename... Args>
    [[gnu::always_inline]] static auto words(Args... args) {
        return argumentWords(args...);
    }
    template <typename... Args>
    static frame_cache::Answer<Cells> ask(Args... args) {
        return askTheGame<Row, Cells>(args...);
    }
};

// The answer kept since the last forgetting, or the host's, kept for the next time it is
// asked; when there is no room, the host's alone.
template <size_t Row, size_t Cells, typename... Args>
[[gnu::always_inline]] inline frame_cache::Answer<Cells> askOnce(Args... args) {
    return frame_cache::answerOf<Row, GameAsker<Row, Cells>>(args...);
}

// Asked of the host every time; afterwards the answers the call may change are forgotten.
template <size_t Row, size_t Cells, typename... Args>
inline frame_cache::Answer<Cells> askEveryTime(Args... args) {
    const frame_cache::Answer<Cells> answer = askTheGame<Row, Cells>(args...);
    if constexpr (kGameFunctions[Row].forgets == Forgets::everything) frame_cache::forgetAll();
    if constexpr (kGameFunctions[Row].forgets == Forgets::damageAnswers) {
        frame_cache::forgetGroup(frame_cache::AnswerGroup::damage);
    }
    return answer;
}

}  // namespace native_detail

// Runs the game function of row `Row` and hands back what the caller reads of its first
// `Cells` result cells. A wrapper that reads another shape than its row gives, or pushes
// other arguments than the row lists, fails to build with an error naming the row.
template <size_t Row, size_t Cells, typename... Args>
[[gnu::always_inline]] inline frame_cache::Answer<Cells> invokeNative(Args... args) {
    static_assert(RowCheck<nameOfRow<Row>(), Named{"the wrapper reads as many result cells as the row says"},
                           kGameFunctions[Row].cellsRead == static_cast<int>(Cells)>::holds);
    static_assert(RowCheck<nameOfRow<Row>(), Named{"the wrapper pushes the number and kinds of arguments its row lists"},
                           native_detail::argumentsFit<Row, Args...>()>::holds);
#if DRAWL_FRAME_CACHE
    if constexpr (kGameFunctions[Row].kept == Kept::never) return native_detail::askEveryTime<Row, Cells>(args...);
    else return native_detail::askOnce<Row, Cells>(args...);
#else
    return native_detail::askTheGame<Row, Cells>(args...);
#endif
}

template <size_t Row, typename... Args>
[[gnu::always_inline]] inline int32_t nativeInt(Args... args) {
    return static_cast<int32_t>(invokeNative<Row, 1>(args...)[0]);
}

template <size_t Row, typename... Args>
[[gnu::always_inline]] inline bool nativeBool(Args... args) {
    return nativeInt<Row>(args...) != 0;
}

template <size_t Row, typename... Args>
[[gnu::always_inline]] inline float nativeFloat(Args... args) {
    return native_detail::floatFromBits(invokeNative<Row, 1>(args...)[0]);
}

template <size_t Row, typename... Args>
[[gnu::always_inline]] inline Vec3 nativeVec3(Args... args) {
    const frame_cache::Answer<3> answer = invokeNative<Row, 3>(args...);
    return Vec3{native_detail::floatFromBits(answer[0]), native_detail::floatFromBits(answer[1]),
                native_detail::floatFromBits(answer[2])};
}

template <size_t Row, typename... Args>
[[gnu::always_inline]] inline void nativeVoid(Args... args) {
    invokeNative<Row, 0>(args...);
}

// Hands control to the game for at least `milliseconds` (0: until the next frame). The
// game moves meanwhile, so every kept answer is forgotten first.
inline void waitForGame(uint32_t milliseconds) {
#if DRAWL_FRAME_CACHE
    frame_cache::forgetAll();
#endif
#if DRAWL_RECORD
    recorder::noteWait(milliseconds);
#endif
    scriptWait(milliseconds);
}

// The host's own readings: a global's cell (null for none) and the peds about the player.
inline const uint64_t* hostGlobal(int32_t index) {
    const uint64_t* cell = getGlobalPtr(index);
#if DRAWL_RECORD
    recorder::noteGlobal(index, cell);
#endif
    return cell;
}

inline int32_t hostPeds(int32_t* peds, int32_t capacity) {
    const int32_t count = worldGetAllPeds(peds, capacity);
#if DRAWL_RECORD
    recorder::notePeds(capacity, count, peds);
#endif
    return count;
}
