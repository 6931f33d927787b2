/*
 * Turns numbers and texts into bytes, lowest byte first, and reads them back in the same layout. A
 * read that runs short records a problem, after which later reads yield zero or nothing, so a
 * caller may read several fields in a row and ask failed() once at the end.
 */
#include "record/bytes.h"

namespace recording {

void ByteWriter::fixed(uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void ByteWriter::text(std::string_view text) {
    varint(text.size());
    out_.insert(out_.end(), text.begin(), text.end());
}

bool ByteReader::has(size_t count) {
    if (failed()) return false;
    // Subtracting from the size cannot wrap, as at_ never passes the end, whereas at_ + count
    // could for a huge count.
    if (data_.size() - at_ >= count) return true;
    fail("it runs past the end of its bytes");
    return false;
}

uint8_t ByteReader::byte() { return has(1) ? data_[at_++] : 0; }

uint64_t ByteReader::fixed(size_t bytes) {
    if (!has(bytes)) return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(data_[at_++]) << (8 * i);
    return value;
}

uint64_t ByteReader::longerVarint() {
    uint64_t value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        const uint8_t next = byte();
        if (failed()) return 0;
        // The tenth byte starts at bit 63 and has room for one bit, so a value above 1 there,
        // continuation bit included, is too long.
        if (shift == 63 && next > 1) break;
        value |= static_cast<uint64_t>(next & 0x7F) << shift;
        if (!(next & 0x80)) return value;
    }
    fail("a number is longer than 64 bits");
    return 0;
}

std::string_view ByteReader::text(size_t longest) {
    const uint64_t length = varint();
    if (length > longest) fail("a text is longer than any the plug-in hands over");
    if (!has(static_cast<size_t>(length))) return {};
    const auto* start = reinterpret_cast<const char*>(data_.data() + at_);
    at_ += static_cast<size_t>(length);
    return std::string_view(start, static_cast<size_t>(length));
}

std::span<const uint8_t> ByteReader::rest() {
    if (failed()) return {};
    const std::span<const uint8_t> rest = data_.subspan(at_);
    at_ = data_.size();
    return rest;
}

}  // namespace recording
