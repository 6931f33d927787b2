#include "record/keyframe_index.h"

#include <array>
#include <variant>

#include "record/chunk.h"

namespace recording {

namespace {

// The header of the chunk at `offset`; false when it is not whole or not a chunk's.
bool readChunkHeader(ByteSource& source, uint64_t offset, ChunkHeader& header) {
    if (!source.seek(offset)) return false;
    std::array<uint8_t, kChunkHeaderBytes> bytes{};
    size_t got = 0;
    for (size_t more = 1; more > 0 && got < bytes.size(); got += more) more = source.read(std::span(bytes).subspan(got));
    return got == bytes.size() && decodeChunkHeader(bytes, header).empty();
}

// The keyframe at `place`, read by a reader of its own as it would read it from the file's
// start; false when it does not read in good order.
bool readKeyframe(ByteSource& source, const KeyframePlace& place, IndexedKeyframe& found) {
    if (!source.seek(0)) return false;
    Reader reader(source, place);
    Record record;
    const Keyframe* keyframe = reader.next(record) ? std::get_if<Keyframe>(&record) : nullptr;
    if (!keyframe) return false;
    found = {place, keyframe->tickCount, !keyframe->state.empty()};
    return true;
}

}  // namespace

std::vector<IndexedKeyframe> indexKeyframes(ByteSource& source) {
    std::vector<IndexedKeyframe> keyframes;
    const Reader start(source);
    if (start.report().ending != Ending::reading) return keyframes;
    KeyframePlace next{0, start.header().bytes, 0, start.header().firstSegment};
    for (ChunkHeader chunk; readChunkHeader(source, next.offset, chunk); ++next.chunk) {
        const bool isKeyframe = chunk.kind == ChunkKind::keyframe;
        if (next.chunk == 0 ? !isKeyframe : chunk.sequence != next.sequence) break;
        next.sequence = chunk.sequence;
        if (isKeyframe) {
            IndexedKeyframe found;
            if (!readKeyframe(source, next, found)) break;
            keyframes.push_back(found);
            ++next.segment;
        }
        next.offset += kChunkHeaderBytes + chunk.storedBytes;
        ++next.sequence;
    }
    return keyframes;
}

}  // namespace recording
