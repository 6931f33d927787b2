// Where a recording's keyframes lie, found without reading the records between them: the
// chunk headers are read in turn and every other chunk's stored payload is passed over; only
// the keyframes' chunks, a few KB each, are inflated, for their segment and tick count. A
// reader can then start at any of them, since a keyframe starts its segment's memory afresh.
#pragma once

#include <cstdint>
#include <vector>

#include "record/reader.h"

namespace recording {

struct IndexedKeyframe {
    KeyframePlace place;
    uint32_t tickCount = 0;
    bool holdsState = false;  // the plug-in's state, which only a resumable build can take up
};

// The keyframes of the file `source` holds, in order, up to its first chunk that is cut short,
// damaged in its header or out of sequence, or a keyframe that does not read in good order.
// The payloads passed over are not looked at: a reader that reads them finds what is wrong
// with them, as it would reading from the file's start.
std::vector<IndexedKeyframe> indexKeyframes(ByteSource& source);

}  // namespace recording
