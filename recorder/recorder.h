// The recording build's recorder: everything the host and the operating system hand the
// plug-in, noted at the seam as it comes, in order. Built only with DRAWL_RECORD; drawl.asi
// holds none of it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "record/record_format.h"

struct TriggerStates;

namespace recorder {

// When the script starts: false when another copy of drawl is loaded in the game, and then
// this one neither records nor speaks.
bool scriptStarts();
// The triggers' records, which every keyframe holds with the shared ones, for as long as the
// script runs.
void watchTriggers(const TriggerStates& triggers);
// At unload: the last chunk and the recording's end, written before it returns.
void moduleUnloads();
// At the process's exit, before the unload: the other threads are gone, and the recording
// keeps what was written.
void processEnds();

void noteCall(size_t row, std::span<const recording::Argument> arguments, const recording::Answer& answer);
void noteGlobal(int32_t index, const uint64_t* cell);
void notePeds(int32_t capacity, int32_t count, const int32_t* peds);
void noteTickCount(uint32_t value);
void noteRand(int32_t value);
void noteWait(uint32_t milliseconds);
void noteTickEnd();

// The plug-in's memory a pointer leads to, never its address.
recording::PointerPlace placeOf(const void* pointer);

template <typename T>
recording::Argument argumentOf(T arg) {
    recording::Argument argument;
    if constexpr (std::is_same_v<T, const char*>) argument.text = arg ? std::string_view(arg) : std::string_view();
    else if constexpr (std::is_pointer_v<T>) argument.to = placeOf(arg);
    else if constexpr (std::is_same_v<T, float>) argument.value = std::bit_cast<uint32_t>(arg);
    else if constexpr (std::is_same_v<T, bool>) argument.value = arg ? 1u : 0u;
    else argument.value = static_cast<std::make_unsigned_t<T>>(arg);
    return argument;
}

// What the game wrote through a pointer argument: a 32-bit cell is a handle or a hash, a
// 64-bit one is one of a triple's cells.
template <typename T>
void appendWritten(recording::Answer& answer, T arg, size_t cells) {
    if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, const char*>) {
        using Cell = std::remove_cv_t<std::remove_pointer_t<T>>;
        for (size_t i = 0; i < cells; ++i) {
            uint64_t value = 0;
            if constexpr (std::is_same_v<Cell, int32_t> || std::is_same_v<Cell, uint32_t>) {
                if (arg) value = static_cast<uint32_t>(arg[i]);
            } else if constexpr (std::is_same_v<Cell, uint64_t>) {
                if (arg) value = arg[i];
            }
            answer.cells[answer.count++] = value;
        }
    }
}

// A call that reached the host, with the result cells its row reads and what it wrote.
template <size_t Row, typename... Args>
void recordCall(const uint64_t* cells, Args... args) {
    constexpr const recording::FunctionShape& shape = recording::kShapes[Row];
    const std::array<recording::Argument, sizeof...(Args)> arguments{argumentOf(args)...};
    recording::Answer answer;
    answer.resultMissing = cells == nullptr;
    for (size_t i = 0; i < shape.resultCells; ++i) answer.cells[answer.count++] = cells ? cells[i] : 0;
    size_t parameter = 0;
    (appendWritten(answer, args, shape.cellsWritten[parameter++]), ...);
    noteCall(Row, arguments, answer);
}

}  // namespace recorder
