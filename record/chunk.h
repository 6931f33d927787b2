// The file header and the chunks around the records (record/record_format.h has the layout).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_format.h"

namespace recording {

// The version of drawl this build is.
std::string_view buildDrawlVersion();

// The file header's bytes, its checksum last.
std::vector<uint8_t> encodeFileHeader(const FileHeader& header);

struct ChunkHeader {
    ChunkKind kind = ChunkKind::records;
    uint32_t sequence = 0;
    uint32_t storedBytes = 0;
    uint32_t plainBytes = 0;
    uint32_t payloadCrc = 0;
};

// Deflates `plain` into `chunk`, after its header; false when zlib fails.
bool encodeChunk(ChunkKind kind, uint32_t sequence, std::span<const uint8_t> plain, std::vector<uint8_t>& chunk);

// The header's fields, or an empty text naming what is wrong with it.
std::string decodeChunkHeader(std::span<const uint8_t, kChunkHeaderBytes> bytes, ChunkHeader& header);

// Inflates a stored payload that passed its checksum into `plain`; what is wrong, or empty.
std::string inflatePayload(const ChunkHeader& header, std::span<const uint8_t> stored, std::vector<uint8_t>& plain);

uint32_t crcOf(std::span<const uint8_t> bytes);

}  // namespace recording
