#include "fuzz/answer_codec.h"

#include <cstring>
#include <limits>

#include "fuzz/known_answers.h"

namespace fuzz {

uint16_t InputStream::u16() {
    const uint16_t low = byte();
    return static_cast<uint16_t>(low | byte() << 8);
}
uint32_t InputStream::u32() {
    const uint32_t low = u16();
    return low | static_cast<uint32_t>(u16()) << 16;
}
uint64_t InputStream::u64() {
    const uint64_t low = u32();
    return low | static_cast<uint64_t>(u32()) << 32;
}

void OutputStream::u16(uint16_t value) {
    byte(static_cast<uint8_t>(value));
    byte(static_cast<uint8_t>(value >> 8));
}
void OutputStream::u32(uint32_t value) {
    u16(static_cast<uint16_t>(value));
    u16(static_cast<uint16_t>(value >> 16));
}
void OutputStream::u64(uint64_t value) {
    u32(static_cast<uint32_t>(value));
    u32(static_cast<uint32_t>(value >> 32));
}

namespace {

// One answer is a shape byte (low four bits: the shape, high four: its parameter) and the
// bytes its shape asks for.
enum Shape : uint8_t {
    kZero,         // every cell 0
    kSmall,        // the first cell holds the parameter, 0..15
    kPooled,       // the first cell holds a handle of the pool
    kWord,         // the first cell holds 32 bits
    kWide,         // the first cell holds 64 bits
    kNearPoint,    // three cells hold floats of -512..512 m in steps of 1/64 m
    kOddFloats,    // three cells hold the same awkward float
    kFloatBits,    // three cells hold 32 bits each, read as floats by the plug-in
    kNull,         // no result cells at all
    kNearFloat,    // the first cell holds a float of 0..1024 in steps of 1/64
    kEdgeInt,      // the first cell holds an integer at an edge of its range
    kFourCells,    // four cells of 64 bits each
    kKnown,        // the first cell holds an answer of the game's the plug-in compares with
};

// The shape each value of the low four bits stands for. 13 to 15 read as kSmall, kPooled and
// kWord, as they always have, so that inputs found by earlier runs (regressions/host) still
// read as they were found; 12, once a second kZero, is kKnown.
constexpr Shape kShapeOfCode[16] = {
    kZero, kSmall,     kPooled,    kWord,       // 0..3
    kWide, kNearPoint, kOddFloats, kFloatBits,  // 4..7
    kNull, kNearFloat, kEdgeInt,   kFourCells,  // 8..11
    kKnown, kSmall,    kPooled,    kWord,       // 12..15
};

constexpr float kFloatStep = 1.0f / 64.0f;

const float kOddFloatValues[16] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    -0.0f,
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min(),
    1e30f,
    -1e30f,
    1e-7f,
    16777217.0f,
    -1.0f,
    4294967296.0f,
    2147483648.0f,
};

constexpr int32_t kEdgeInts[16] = {
    -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
    std::numeric_limits<int32_t>::min() + 1, std::numeric_limits<int32_t>::max() - 1, -2, 0x7FFF, 0x8000,
    0xFFFF, 0x10000, 1023, 1024, 1025, -1024, 2, 3,
};

uint64_t floatCell(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t wordCell(int32_t value) { return static_cast<uint32_t>(value); }

int32_t pooled(HandlePool pool, uint8_t index) {
    return pool.empty() ? 0 : pool[index % pool.size()];
}

// No answer may look like a handle from past the listed peds.
uint64_t clearOfPoison(uint64_t cell) {
    return isPoisonHandle(static_cast<uint32_t>(cell)) ? cell ^ 0x10000u : cell;
}

Cells readShape(InputStream& in, uint8_t shape, uint8_t parameter, HandlePool pool, std::string_view askedText) {
    Cells c;
    switch (shape) {
        case kZero: break;
        case kSmall: c.cell[0] = parameter; break;
        case kPooled: c.cell[0] = wordCell(pooled(pool, parameter)); break;
        case kWord: c.cell[0] = in.u32(); break;
        case kWide: c.cell[0] = in.u64(); break;
        case kNearPoint:
            for (int i = 0; i < 3; ++i) c.cell[i] = floatCell(static_cast<int16_t>(in.u16()) * kFloatStep);
            break;
        case kOddFloats:
            for (int i = 0; i < 3; ++i) c.cell[i] = floatCell(kOddFloatValues[parameter]);
            break;
        case kFloatBits:
            for (int i = 0; i < 3; ++i) c.cell[i] = in.u32();
            break;
        case kNull: c.null = true; break;
        case kNearFloat: c.cell[0] = floatCell(in.u16() * kFloatStep); break;
        case kEdgeInt: c.cell[0] = wordCell(kEdgeInts[parameter]); break;
        case kFourCells:
            for (uint64_t& cell : c.cell) cell = in.u64();
            break;
        case kKnown: c.cell[0] = knownAnswer(askedText, parameter); break;
    }
    for (uint64_t& cell : c.cell) cell = clearOfPoison(cell);
    return c;
}

// The spellings a writer tries, shortest first: the one-byte shapes with every parameter,
// then those with bytes of their own.
std::vector<uint8_t> spellingsByLength() {
    std::vector<uint8_t> order;
    for (uint8_t shape : {kZero, kNull, kSmall, kPooled, kEdgeInt, kOddFloats, kKnown}) {
        const bool parameterised = shape != kZero && shape != kNull;
        for (uint8_t parameter = 0; parameter < (parameterised ? 16 : 1); ++parameter) {
            order.push_back(static_cast<uint8_t>(shape | parameter << 4));
        }
    }
    for (uint8_t shape : {kNearFloat, kWord, kNearPoint, kWide, kFloatBits, kFourCells}) order.push_back(shape);
    return order;
}

void spellShapeBody(OutputStream& out, uint8_t shape, const Cells& cells) {
    switch (shape) {
        case kWord: out.u32(static_cast<uint32_t>(cells.cell[0])); break;
        case kWide: out.u64(cells.cell[0]); break;
        case kNearPoint:
            for (int i = 0; i < 3; ++i) {
                float value;
                const uint32_t bits = static_cast<uint32_t>(cells.cell[i]);
                std::memcpy(&value, &bits, sizeof value);
                const float steps = value / kFloatStep;
                const bool fits = steps >= -32768.0f && steps <= 32767.0f;
                out.u16(static_cast<uint16_t>(fits ? static_cast<int16_t>(steps) : 0));
            }
            break;
        case kFloatBits:
            for (int i = 0; i < 3; ++i) out.u32(static_cast<uint32_t>(cells.cell[i]));
            break;
        case kNearFloat: {
            float value;
            const uint32_t bits = static_cast<uint32_t>(cells.cell[0]);
            std::memcpy(&value, &bits, sizeof value);
            const float steps = value / kFloatStep;
            out.u16(steps >= 0.0f && steps <= 65535.0f ? static_cast<uint16_t>(steps) : 0);
            break;
        }
        case kFourCells:
            for (uint64_t cell : cells.cell) out.u64(cell);
            break;
        default: break;
    }
}

}  // namespace

Cells readCells(InputStream& in, HandlePool pool, std::string_view askedText) {
    const uint8_t shapeByte = in.byte();
    return readShape(in, kShapeOfCode[shapeByte & 0x0F], shapeByte >> 4, pool, askedText);
}

// The first spelling that reads back exactly; the last one always does.
void writeCells(OutputStream& out, const Cells& cells, HandlePool pool, std::string_view askedText) {
    static const std::vector<uint8_t> spellings = spellingsByLength();
    for (uint8_t shapeByte : spellings) {
        OutputStream candidate;
        candidate.byte(shapeByte);
        spellShapeBody(candidate, shapeByte & 0x0F, cells);
        InputStream in(candidate.bytes().data(), candidate.bytes().size());
        if (readCells(in, pool, askedText) == cells) return out.append(candidate.bytes());
    }
}

namespace {

constexpr uint8_t kRawHandle = 0xFF;
constexpr uint8_t kZeroHandle = 0xFE;
constexpr uint8_t kLongList = 0xFF;

// Every other value reports what was written: a full list costs the pair scans a million
// steps a tick, so it is rare.
enum ReportedCount : uint8_t {
    kTruth = 0,
    kMinusOne = 0xFA,
    kLowest,
    kCapacity,
    kPastCapacity,
    kHighest,
    kRawCount,
};

int32_t readHandle(InputStream& in, HandlePool pool) {
    const uint8_t b = in.byte();
    if (b == kRawHandle) return static_cast<int32_t>(clearOfPoison(in.u32()));
    if (b == kZeroHandle) return 0;
    return pooled(pool, b);
}

int32_t readReported(InputStream& in, int32_t written, int32_t capacity) {
    switch (in.byte()) {
        case kMinusOne: return -1;
        case kLowest: return std::numeric_limits<int32_t>::min();
        case kCapacity: return capacity;
        case kPastCapacity: return capacity + 1;
        case kHighest: return std::numeric_limits<int32_t>::max();
        case kRawCount: return static_cast<int32_t>(in.u32());
        default: return written;
    }
}

void spellHandle(OutputStream& out, int32_t handle, HandlePool pool) {
    for (size_t i = 0; i < pool.size() && i < kZeroHandle; ++i) {
        if (pool[i] == handle) return out.byte(static_cast<uint8_t>(i));
    }
    if (handle == 0) return out.byte(kZeroHandle);
    out.byte(kRawHandle);
    out.u32(static_cast<uint32_t>(handle));
}

}  // namespace

PedList readPedList(InputStream& in, HandlePool pool, int32_t capacity) {
    PedList list;
    size_t count = in.byte();
    if (count == kLongList) count = in.u16();
    const size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    list.handles.resize(count < room ? count : room);
    for (int32_t& handle : list.handles) handle = readHandle(in, pool);
    list.reported = readReported(in, static_cast<int32_t>(list.handles.size()), capacity);
    return list;
}

void writePedList(OutputStream& out, const PedList& list, HandlePool pool, int32_t capacity) {
    const size_t count = list.handles.size();
    if (count < kLongList) {
        out.byte(static_cast<uint8_t>(count));
    } else {
        out.byte(kLongList);
        out.u16(static_cast<uint16_t>(count));
    }
    for (int32_t handle : list.handles) spellHandle(out, handle, pool);
    if (list.reported == static_cast<int32_t>(count)) return out.byte(kTruth);
    if (list.reported == capacity) return out.byte(kCapacity);
    out.byte(kRawCount);
    out.u32(static_cast<uint32_t>(list.reported));
}

}  // namespace fuzz
