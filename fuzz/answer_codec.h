// How a fuzz input spells the host's answers: a stream of bytes read front to back, zero
// once it runs out. Every reader has a writer that spells a given answer exactly, so a run
// of a scenario in the stand-in can be turned into an input that replays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fuzz {

class InputStream {
public:
    InputStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    bool exhausted() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class OutputStream {
public:
    void byte(uint8_t value) { bytes_.push_back(value); }
    void u16(uint16_t value);
    void u32(uint32_t value);
    void u64(uint64_t value);
    void append(const std::vector<uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Handles the input can name in one byte; set by the input's header.
using HandlePool = std::span<const int32_t>;

// The result cells a native call hands back, or a null pointer. For a native that writes
// through a pointer, a null answer means the game writes nothing.
struct Cells {
    bool null = false;
    uint64_t cell[4] = {};
    bool operator==(const Cells&) const = default;
};

// Values the host writes into the part of the plug-in's ped array that lies past the count
// it reports: any of them reaching a native means the plug-in read past the listed peds.
// No answer ever holds one.
constexpr uint32_t kPoisonHandleBase = 0xDEAD0000u;
constexpr uint32_t kPoisonHandleSpan = 0x10000u;
inline bool isPoisonHandle(uint32_t value) { return value - kPoisonHandleBase < kPoisonHandleSpan; }

// `askedText` is the text the question asks about, empty for none: one spelling answers
// with the game's hash of it (known_answers.h).
Cells readCells(InputStream& in, HandlePool pool, std::string_view askedText);
void writeCells(OutputStream& out, const Cells& cells, HandlePool pool, std::string_view askedText);

// What worldGetAllPeds writes and reports.
struct PedList {
    std::vector<int32_t> handles;  // written from index 0
    int32_t reported = 0;          // the count the host returns, whatever it wrote
    bool operator==(const PedList&) const = default;
};

PedList readPedList(InputStream& in, HandlePool pool, int32_t capacity);
void writePedList(OutputStream& out, const PedList& list, HandlePool pool, int32_t capacity);

// The C runtime's rand(): 0..32767.
inline int32_t readRand(InputStream& in) { return in.u16() & 0x7FFF; }
inline void writeRand(OutputStream& out, int32_t value) { out.u16(static_cast<uint16_t>(value)); }

}  // namespace fuzz
