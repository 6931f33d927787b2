// Answers of the game kept for one stretch between two waits, keyed by the native's hash and
// its raw argument words (so a NaN or -0.0 argument matches itself). A fixed table: nothing is
// allocated, and once it is full further calls go straight to the game.
#pragma once

#include <cstdint>

namespace frame_cache {

constexpr uint32_t kMaxKeyArgs = 7;
constexpr int kMaxCells = 3;

// Answers forgotten together: the whole world at a wait or a speech request, the damage
// record's answers also when the record is cleared.
enum class AnswerGroup : uint8_t { world, damage, count };

struct Key {
    uint64_t hash;
    const uint64_t* args;
    uint32_t argCount;
    AnswerGroup group;
};

struct Slot {
    uint64_t hash;
    uint64_t args[kMaxKeyArgs];
    uint64_t cells[kMaxCells];
    uint32_t stamp;  // when it was kept; older than the last forgetting means empty
    uint8_t argCount;
    bool hostGaveNull;

    const uint64_t* answer() const { return hostGaveNull ? nullptr : cells; }
};

// The slot holding the key's answer (`kept` true), or the one where it is to be kept;
// null when the table is full.
Slot* seek(const Key& key, bool& kept);
// Keeps the host's answer (the first `cellCount` cells, or a null result) in the slot
// that seek found; hands back what the caller reads.
const uint64_t* keep(Slot& slot, const Key& key, const uint64_t* cells, int cellCount);

void forgetAll();
void forgetGroup(AnswerGroup group);

}  // namespace frame_cache
