// Little-endian integers, LEB128 varints and texts, written into a buffer and read back
// from one without ever reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace recording {

inline uint64_t zigzag(int64_t value) {
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
inline int64_t unzigzag(uint64_t value) {
    return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void byte(uint8_t value) { out_.push_back(value); }
    void fixed(uint64_t value, size_t bytes);
    void varint(uint64_t value) {
        while (value >= 0x80) {
            out_.push_back(static_cast<uint8_t>(value | 0x80));
            value >>= 7;
        }
        out_.push_back(static_cast<uint8_t>(value));
    }
    void signedVarint(int64_t value) { varint(zigzag(value)); }
    void text(std::string_view text);
    void bytes(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

private:
    std::vector<uint8_t>& out_;
};

// After the first failure every read gives zero and problem() says what went wrong.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t byte();
    uint64_t fixed(size_t bytes);
    // Most numbers are a byte: read here; longer ones and the end of the bytes, out of line.
    uint64_t varint() {
        if (problem_ == nullptr && at_ < data_.size() && data_[at_] < 0x80) return data_[at_++];
        return longerVarint();
    }
    int64_t signedVarint() { return unzigzag(varint()); }
    // A text of at most `longest` bytes, viewed in place.
    std::string_view text(size_t longest);
    std::span<const uint8_t> rest();

    bool atEnd() const { return at_ == data_.size(); }
    size_t offset() const { return at_; }
    bool failed() const { return problem_ != nullptr; }
    const char* problem() const { return problem_; }
    void fail(const char* problem) {
        if (!problem_) problem_ = problem;
    }

private:
    bool has(size_t count);
    uint64_t longerVarint();

    std::span<const uint8_t> data_;
    size_t at_ = 0;
    const char* problem_ = nullptr;
};

}  // namespace recording
