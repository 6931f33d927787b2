// A recording: everything the game, the script host and the operating system gave the
// plug-in, in the order it took it. This header holds the layout of its files, chunks and
// records; the writer and the reader both follow it and nothing else writes it down.
//
// A recording is one file, named for the local time it starts (drawl-YYYYMMDD-HHMMSS.drawlrec).
// It is a run of segments, each a keyframe and the chunks after it up to the next keyframe:
//
//   file header  magic "DRAWLREC" (8 bytes), format version (u16), drawl's version (u8 length,
//                text), the recording's start in local calendar time (u16 year, u8 month, day,
//                hour, minute, second), the number of the file's first segment (u32), CRC32 of
//                the bytes before (u32)
//   chunks       kind (u8), sequence number in the whole recording (u32), stored length (u32),
//                plain length (u32), CRC32 of the stored payload (u32), CRC32 of the chunk
//                header's bytes before it (u32); then the payload, deflated by zlib
//
// Header integers are little-endian. The first chunk of a file is a keyframe; more follow
// among the other chunks, one a minute. A keyframe is the plug-in's whole state at the end of
// a tick, from which a replay can start: its payload is its segment's number (the file
// header's for the first, one more than the last for each after it) and the tick count
// (varints), then the state's bytes. Every other chunk holds whole records. A file that was
// closed in good order ends with an `end` record.
//
// Bounded: once the file reaches further back than the kept window and a few minutes more,
// its tail from the last keyframe at least the window old is copied, chunks unchanged, after
// a new file header into a file of a new name, which is then renamed over the recording's. A
// file holds at least the window before its end (or the whole recording when shorter) and
// starts at a keyframe, so it replays alone; nothing written is written over in place, and a
// crash at any moment leaves a whole recording under the recording's name.
//
// A record is its tag byte and its fields. Numbers are LEB128 varints (signed ones zigzag),
// texts a varint length and their bytes, places a varint (index << 3 | Place):
//
//   function        declares the segment's next function id: hash (u64 little-endian),
//                   parameter count (u8), a byte per parameter (ArgKind | cells written << 4),
//                   result cells read (u8). Written before the first call of each function.
//   call            function id, then the call's cells in order, each as its difference from
//                   the cell's guess (zigzag, 64-bit wrap), with a text argument as itself in
//                   its parameter's place: each value or place argument, then whether the host
//                   handed back no result cells (1) or did (0), the result cells read (zero
//                   when none were handed back) and the cells written through pointers in
//                   parameter order. The guesses are record/call_predictor.h's.
//   callAsLastTime  function id: every cell is the same call's in the last tick that called
//                   the function (its k-th call there, for the k-th here); never of a function
//                   with a text parameter
//   peds            capacity, count returned (zigzag), handles read (varint n, zigzag steps)
//   pedsAsBefore    capacity: the count and handles are the last ones
//   global          index (zigzag), whether the host handed back a cell (u8 0/1), its value
//   tickCount       the step from the segment's last tick count (zigzag, 32-bit wrap)
//   rand            the value (zigzag)
//   wait            scriptWait's milliseconds
//   speech          speaker, the record handed over (place), line, voice, the six constants;
//                   written in the place of the speech function's call
//   tickEnd         the tick's loop is through
//   end             EndReason (u8)
//
// What writer and reader learn of the calls, the last ped list and tick count, with the
// functions declared, is the segment's: a keyframe starts it afresh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/game_functions.h"

namespace recording {

inline constexpr std::array<uint8_t, 8> kMagic = {'D', 'R', 'A', 'W', 'L', 'R', 'E', 'C'};
inline constexpr uint16_t kFormatVersion = 3;
inline constexpr size_t kLongestVersionText = 32;
inline constexpr size_t kChunkHeaderBytes = 21;

// Caps that bound the memory of writer and reader for any input.
inline constexpr uint32_t kMostChunkPlainBytes = 1u << 20;
inline constexpr size_t kMostParameters = 8;
inline constexpr size_t kMostCellsWritten = 3;   // per pointer: a Vector3's three cells
inline constexpr size_t kMostResultCells = 3;
inline constexpr size_t kMostAnswerCells = 8;    // result cells and written cells together
inline constexpr size_t kMostFunctions = 256;    // declared in one segment
inline constexpr size_t kLongestText = 255;
inline constexpr size_t kMostPeds = 4096;

enum class ChunkKind : uint8_t { records = 1, keyframe = 2 };

enum class Tag : uint8_t {
    function = 1,
    call,
    callAsLastTime,
    peds,
    pedsAsBefore,
    global,
    tickCount,
    rand,
    wait,
    speech,
    tickEnd,
    end,
};

// How a parameter travels: its pushed cell, a text, or the place a pointer leads to.
enum class ArgKind : uint8_t { value = 0, text = 1, place = 2 };

// The memory of the plug-in's a pointer leads to, never its address, which differs from one
// process to the next.
enum class Place : uint8_t {
    none = 0,       // a null pointer
    weaponSlot,     // weaponSlots[index]
    aimTarget,
    speechRequest,
    secondRequest,
    stack,          // a buffer on the script's stack
    elsewhere,
};
inline constexpr uint8_t kPlaceCount = 7;

struct PointerPlace {
    Place place = Place::none;
    uint32_t index = 0;
    friend bool operator==(const PointerPlace&, const PointerPlace&) = default;
};

// How the tools name a place: as the trace names the plug-in's cells.
inline std::string placeName(const PointerPlace& to) {
    switch (to.place) {
    case Place::weaponSlot: return "weaponSlots[" + std::to_string(to.index) + "]";
    case Place::aimTarget: return "aimTarget";
    case Place::speechRequest: return "speechRequest";
    case Place::secondRequest: return "secondRequest";
    case Place::stack: return "stack";
    case Place::none: return "null";
    case Place::elsewhere: break;
    }
    return "elsewhere";
}

enum class EndReason : uint8_t {
    unloaded = 0,  // the module unloaded: the recording is over
};

struct CalendarTime {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

struct FileHeader {
    uint16_t formatVersion = kFormatVersion;
    std::string_view drawlVersion;
    CalendarTime recordingStart;
    uint32_t firstSegment = 0;
};

// --- A function's shape, which the reader needs to decode calls of functions it does not know

struct FunctionShape {
    uint64_t hash = 0;
    uint8_t parameterCount = 0;
    std::array<ArgKind, kMostParameters> kinds{};
    std::array<uint8_t, kMostParameters> cellsWritten{};
    uint8_t resultCells = 0;
    friend bool operator==(const FunctionShape&, const FunctionShape&) = default;
};

// A text travels as its characters; any other pointer as its place, the game writing three
// cells through a Vector3*, none into the speech record it reads, and one anywhere else.
constexpr FunctionShape shapeOf(const GameFunction& function) {
    FunctionShape shape{function.hash, static_cast<uint8_t>(function.paramCount)};
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        const std::string_view type = parameterType(function, i);
        if (type == "const char*") shape.kinds[i] = ArgKind::text;
        else if (!isPointerType(type)) shape.kinds[i] = ArgKind::value;
        else {
            shape.kinds[i] = ArgKind::place;
            shape.cellsWritten[i] = type == "Vector3*" ? 3 : type == "Any*" ? 0 : 1;
        }
    }
    shape.resultCells = static_cast<uint8_t>(function.cellsRead);
    return shape;
}

// The shape of each row of the table of game functions.
inline constexpr auto kShapes = [] {
    std::array<FunctionShape, kGameFunctionCount> shapes{};
    for (size_t row = 0; row < kGameFunctionCount; ++row) shapes[row] = shapeOf(kGameFunctions[row]);
    return shapes;
}();

constexpr size_t answerCellsOf(const FunctionShape& shape) {
    size_t cells = shape.resultCells;
    for (size_t i = 0; i < shape.parameterCount; ++i) cells += shape.cellsWritten[i];
    return cells;
}

// A call's cells: its value and place arguments, whether its result is missing, its answer.
constexpr size_t argumentCellsOf(const FunctionShape& shape) {
    size_t cells = 0;
    for (size_t i = 0; i < shape.parameterCount; ++i) cells += shape.kinds[i] != ArgKind::text;
    return cells;
}
inline constexpr size_t kMostCallCells = kMostParameters + 1 + kMostAnswerCells;
constexpr bool hasText(const FunctionShape& shape) { return argumentCellsOf(shape) != shape.parameterCount; }
constexpr size_t callCellsOf(const FunctionShape& shape) { return argumentCellsOf(shape) + 1 + answerCellsOf(shape); }

constexpr bool shapeFits(const FunctionShape& shape) {
    if (shape.parameterCount > kMostParameters || shape.resultCells > kMostResultCells) return false;
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        if (shape.kinds[i] > ArgKind::place || shape.cellsWritten[i] > kMostCellsWritten) return false;
        if (shape.kinds[i] != ArgKind::place && shape.cellsWritten[i] != 0) return false;
    }
    return answerCellsOf(shape) <= kMostAnswerCells;
}

namespace shape_checks {
constexpr bool everyRowFits() {
    for (const GameFunction& function : kGameFunctions) {
        if (!shapeFits(shapeOf(function))) return false;
    }
    return true;
}
}  // namespace shape_checks
static_assert(shape_checks::everyRowFits(), "a game function's calls do not fit the record of a call");

// --- What is recorded

// One argument; which field counts follows the parameter's ArgKind.
struct Argument {
    uint64_t value = 0;
    std::string_view text;
    PointerPlace to;
};

// What the host answered: the result cells read, then the cells written through pointers.
struct Answer {
    bool resultMissing = false;  // the host handed back no result cells
    uint8_t count = 0;
    std::array<uint64_t, kMostAnswerCells> cells{};
};

struct HostCall {
    uint64_t hash = 0;
    const FunctionShape* shape = nullptr;
    std::span<const Argument> arguments;
    Answer answer;
};

struct PedList {
    int32_t capacity = 0;
    int32_t count = 0;  // as the host returned it, even outside 0..capacity
    std::span<const int32_t> handles;
};

struct GlobalRead {
    int32_t index = 0;
    bool missing = false;  // the host handed back a null pointer
    uint64_t value = 0;
};

struct TickCount {
    uint32_t value = 0;
};

struct RandValue {
    int32_t value = 0;
};

struct ScriptWait {
    uint32_t milliseconds = 0;
};

struct SpeechRecord {
    uint64_t speaker = 0;
    PointerPlace record;
    std::string_view line;
    std::string_view voice;
    std::array<uint64_t, 6> constants{};
};

struct TickEnd {};

struct RecordingEnd {
    EndReason reason = EndReason::unloaded;
};

// The plug-in's whole state at the end of a tick; a segment starts with it.
struct Keyframe {
    uint32_t segment = 0;  // counted from the recording's first
    uint32_t tickCount = 0;
    std::span<const uint8_t> state;
};

}  // namespace recording
