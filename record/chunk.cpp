/*
 * Encodes the recording's file header and its chunks, and decodes chunks again. A chunk is a
 * fixed-size header followed by a zlib stream; the header carries both lengths, a checksum of the
 * payload and one of itself. Reading goes in two steps: decodeChunkHeader checks the header and
 * bounds its lengths, then inflatePayload sizes its buffer from them. Both return an empty string
 * on success and otherwise say what is wrong.
 */
#include "record/chunk.h"

#include <zlib.h>

#include <algorithm>

#include "record/bytes.h"

namespace recording {

namespace {

constexpr size_t kChunkFieldBytes = kChunkHeaderBytes - 4;

}  // namespace

std::string_view buildDrawlVersion() { return DRAWL_VERSION; }

uint32_t crcOf(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed it pieces a uInt surely holds.
    constexpr size_t kPiece = 1u << 30;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t length = std::min(kPiece, bytes.size() - at);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(length));
    }
    return static_cast<uint32_t>(crc);
}

std::vector<uint8_t> encodeFileHeader(const FileHeader& header) {
    std::vector<uint8_t> bytes(kMagic.begin(), kMagic.end());
    ByteWriter out(bytes);
    out.fixed(header.formatVersion, 2);
    out.byte(static_cast<uint8_t>(header.drawlVersion.size()));
    out.bytes(std::span(reinterpret_cast<const uint8_t*>(header.drawlVersion.data()), header.drawlVersion.size()));
    const CalendarTime& start = header.recordingStart;
    out.fixed(start.year, 2);
    for (uint8_t part : {start.month, start.day, start.hour, start.minute, start.second}) out.byte(part);
    out.fixed(header.firstSegment, 4);
    // The checksum is worked out before its own four bytes are appended, so it covers everything
    // from the magic on.
    out.fixed(crcOf(bytes), 4);
    return bytes;
}

bool encodeChunk(ChunkKind kind, uint32_t sequence, std::span<const uint8_t> plain, std::vector<uint8_t>& chunk) {
    const size_t start = chunk.size();
    // Room for the worst case is made behind whatever the buffer already holds, so zlib compresses
    // straight into place and the header is filled in once the stored length is known.
    chunk.resize(start + kChunkHeaderBytes + compressBound(static_cast<uLong>(plain.size())));
    uLongf stored = static_cast<uLongf>(chunk.size() - start - kChunkHeaderBytes);
    if (compress2(chunk.data() + start + kChunkHeaderBytes, &stored, plain.data(), static_cast<uLong>(plain.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        chunk.resize(start);
        return false;
    }
    chunk.resize(start + kChunkHeaderBytes + stored);
    const std::span<const uint8_t> payload(chunk.data() + start + kChunkHeaderBytes, stored);
    std::vector<uint8_t> header;
    ByteWriter out(header);
    out.byte(static_cast<uint8_t>(kind));
    out.fixed(sequence, 4);
    out.fixed(stored, 4);
    out.fixed(plain.size(), 4);
    out.fixed(crcOf(payload), 4);
    // Taken over the 17 bytes written so far, one for the kind and four fields of 4, the same span
    // decodeChunkHeader checks.
    out.fixed(crcOf(header), 4);
    std::copy(header.begin(), header.end(), chunk.begin() + static_cast<ptrdiff_t>(start));
    return true;
}

std::string decodeChunkHeader(std::span<const uint8_t, kChunkHeaderBytes> bytes, ChunkHeader& header) {
    ByteReader in(bytes);
    const uint8_t kind = in.byte();
    header.sequence = static_cast<uint32_t>(in.fixed(4));
    header.storedBytes = static_cast<uint32_t>(in.fixed(4));
    header.plainBytes = static_cast<uint32_t>(in.fixed(4));
    header.payloadCrc = static_cast<uint32_t>(in.fixed(4));
    const uint32_t headerCrc = static_cast<uint32_t>(in.fixed(4));
    // Compared before any field is judged; the numbers are already in the caller's header by now,
    // so that header is usable only after an empty return.
    if (headerCrc != crcOf(bytes.first<kChunkFieldBytes>())) return "its header's checksum does not match";
    if (kind != static_cast<uint8_t>(ChunkKind::records) && kind != static_cast<uint8_t>(ChunkKind::keyframe)) {
        return "its kind " + std::to_string(kind) + " is none a recording has";
    }
    header.kind = static_cast<ChunkKind>(kind);
    // This limit comes before inflatePayload allocates plainBytes, so a wrong length cannot ask
    // for an outsized buffer.
    if (header.plainBytes > kMostChunkPlainBytes) return "it says it holds more than a chunk may";
    if (header.storedBytes > compressBound(header.plainBytes)) return "its stored length is more than deflate ever makes";
    return {};
}

std::string inflatePayload(const ChunkHeader& header, std::span<const uint8_t> stored, std::vector<uint8_t>& plain) {
    plain.resize(header.plainBytes);
    uLongf plainBytes = header.plainBytes;
    uLong storedBytes = static_cast<uLong>(stored.size());
    // zlib wants somewhere to write even when nothing is to be written.
    Bytef spare = 0;
    const int status = uncompress2(plain.empty() ? &spare : plain.data(), &plainBytes, stored.data(), &storedBytes);
    if (status != Z_OK) return std::string("its payload does not inflate (zlib: ") + zError(status) + ")";
    if (plainBytes != header.plainBytes) return "its payload inflates to another length than its header says";
    // uncompress2 has set storedBytes to the bytes it consumed; fewer than were given means
    // something follows the stream.
    if (storedBytes != stored.size()) return "its payload has bytes after the deflated stream";
    return {};
}

}  // namespace recording
