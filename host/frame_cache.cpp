/*
 * Keeps the storage for the cached answers and forgets them by raising stamps, normally without
 * wiping the tables. After forgetAll, slots stamped below liveFrom count as empty; after
 * forgetGroup, that group's hashed slots stay occupied but stale, and are refilled in place.
 */
#include "host/frame_cache.h"

#include <cstring>

namespace frame_cache {

// Starting at 1 makes the zero-filled slots, stamped 0, empty from the outset.
Stamps gStamps = {1, {1, 1}};
UnkeyedSlot gUnkeyed[kGameFunctionCount];
Records gRecords;
NarrowTable gNarrow;
WideTable gWide;

namespace {

uint32_t gNextStamp = 1;

// A fresh stamp; after four billion of them every slot starts over empty rather than let an
// old stamp look new.
uint32_t freshStamp() {
    if (gNextStamp == UINT32_MAX) {
        std::memset(gUnkeyed, 0, sizeof gUnkeyed);
        std::memset(&gRecords, 0, sizeof gRecords);
        std::memset(&gNarrow, 0, sizeof gNarrow);
        std::memset(&gWide, 0, sizeof gWide);
        gNextStamp = 1;
        gStamps = Stamps{1, {1, 1}};
    }
    return ++gNextStamp;
}

constexpr uint32_t kRecordMask = (1u << kRecordBits) - 1;

}  // namespace

namespace detail {

Record& findRecord(uint32_t handle) {
    for (uint32_t i = firstRecordProbe(handle);; i = (i + 1) & kRecordMask) {
        Record& record = gRecords.records[i];
        const bool taken = record.taken == gStamps.liveFrom;
        if (taken && record.handle == handle) return record;
        if (taken) continue;
        // Stopping at 1536 of the 2048 records leaves free ones, so the probe always ends.
        if (gRecords.count == kMostRecords) return gRecords.none;
        gRecords.taken[gRecords.count++] = static_cast<uint16_t>(i);
        record.handle = handle;
        record.taken = gStamps.liveFrom;
        return record;
    }
}

}  // namespace detail

void forgetAll() {
    gStamps.liveFrom = freshStamp();
    for (uint32_t& stamp : gStamps.group) stamp = gStamps.liveFrom;
    // Lookups trust a record's handle and kept bits without checking its stamp, so bits left set
    // would return forgotten answers.
    for (uint32_t i = 0; i < gRecords.count; ++i) gRecords.records[gRecords.taken[i]].kept = 0;
    gRecords.count = 0;
    gNarrow.keptCount = 0;
    gWide.keptCount = 0;
}

void forgetGroup(AnswerGroup group) { gStamps.group[static_cast<int>(group)] = freshStamp(); }

}  // namespace frame_cache
