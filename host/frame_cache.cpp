#include "host/frame_cache.h"

#include <cstring>

namespace frame_cache {

namespace {

// Open addressing with linear probing, never more than three quarters full, so a probe stays
// short. A crowded battle of 1024 listed peds with four companions asks about 13,000 distinct
// questions between two waits, the companion scans included; the table keeps up to 24,576
// answers in 2 MB.
constexpr uint32_t kSlotCount = 1u << 15;
constexpr uint32_t kMaxKept = kSlotCount / 4 * 3;
constexpr uint32_t kSlotMask = kSlotCount - 1;

Slot gSlots[kSlotCount];
uint32_t gKeptCount = 0;
// Stamps only grow. A slot stamped before gLiveFrom is empty; a live slot answers only while
// its stamp is its group's current one.
uint32_t gNextStamp = 1;
uint32_t gLiveFrom = 1;
uint32_t gGroupStamp[static_cast<int>(AnswerGroup::count)] = {1, 1};

// Each argument times a multiplier of its own, summed: the products do not wait on each other.
constexpr uint64_t kArgMultipliers[kMaxKeyArgs] = {
    0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull,
    0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull, 0x94D049BB133111EBull};

uint64_t keyHash(const Key& key) {
    uint64_t h = key.hash;
    for (uint32_t i = 0; i < key.argCount; ++i) h += key.args[i] * kArgMultipliers[i];
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

uint32_t lowHalf(uint64_t word) { return static_cast<uint32_t>(word); }
uint32_t highHalf(uint64_t word) { return static_cast<uint32_t>(word >> 32); }

// Only the first arguments have room for a high half; integers, handles and floats leave it 0.
bool fitsASlot(const Key& key) {
    for (uint32_t i = kWideKeyArgs; i < key.argCount; ++i) {
        if (highHalf(key.args[i]) != 0) return false;
    }
    return true;
}

uint32_t slotHigh(const Slot& slot, uint32_t i) { return i < kWideKeyArgs ? slot.argHigh[i] : 0; }

bool sameKey(const Slot& slot, const Key& key) {
    if (slot.hash != key.hash || slot.argCount != key.argCount) return false;
    for (uint32_t i = 0; i < key.argCount; ++i) {
        if (slot.argLow[i] != lowHalf(key.args[i]) || slotHigh(slot, i) != highHalf(key.args[i])) return false;
    }
    return true;
}

uint32_t& groupStamp(AnswerGroup group) { return gGroupStamp[static_cast<int>(group)]; }

// A fresh stamp; after four billion of them the table starts over empty rather than let an
// old stamp look new.
uint32_t freshStamp() {
    if (gNextStamp == UINT32_MAX) {
        std::memset(gSlots, 0, sizeof gSlots);
        gKeptCount = 0;
        gNextStamp = 1;
        gLiveFrom = 1;
        for (uint32_t& stamp : gGroupStamp) stamp = 1;
    }
    return ++gNextStamp;
}

}  // namespace

Slot* seek(const Key& key, bool& kept) {
    kept = false;
    if (!fitsASlot(key)) return nullptr;
    for (uint32_t i = static_cast<uint32_t>(keyHash(key)) & kSlotMask;; i = (i + 1) & kSlotMask) {
        Slot& slot = gSlots[i];
        if (slot.stamp < gLiveFrom) return gKeptCount < kMaxKept ? &slot : nullptr;
        if (!sameKey(slot, key)) continue;
        kept = slot.stamp == groupStamp(key.group);
        return &slot;
    }
}

void keep(Slot& slot, const Key& key, const Answer& answer) {
    if (slot.stamp < gLiveFrom) {
        ++gKeptCount;
        slot.hash = key.hash;
        slot.argCount = static_cast<uint8_t>(key.argCount);
        for (uint32_t i = 0; i < key.argCount; ++i) slot.argLow[i] = lowHalf(key.args[i]);
        for (uint32_t i = 0; i < kWideKeyArgs; ++i) slot.argHigh[i] = i < key.argCount ? highHalf(key.args[i]) : 0;
    }
    slot.stamp = groupStamp(key.group);
    slot.given = answer.given;
    for (int i = 0; i < kMaxCells; ++i) slot.cellLow[i] = answer.low[i];
}

void forgetAll() {
    gLiveFrom = freshStamp();
    for (uint32_t& stamp : gGroupStamp) stamp = gLiveFrom;
    gKeptCount = 0;
}

void forgetGroup(AnswerGroup group) { groupStamp(group) = freshStamp(); }

}  // namespace frame_cache
