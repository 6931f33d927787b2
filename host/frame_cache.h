// Answers of the game kept for one stretch between two waits, keyed by the native's hash and
// its raw argument words (so a NaN or -0.0 argument matches itself). A fixed table: nothing is
// allocated, and once it is full further calls go straight to the game.
#pragma once

#include <cstdint>

namespace frame_cache {

constexpr uint32_t kMaxKeyArgs = 7;
constexpr uint32_t kWideKeyArgs = 2;  // arguments that may fill their high half (a text's address)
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

// What a caller reads of a native's result: the low halves of its first cells, or nothing
// when the host handed back no result.
struct Answer {
    bool given = false;
    uint32_t low[kMaxCells] = {};
};

// One kept answer, in one cache line.
struct alignas(64) Slot {
    uint64_t hash;
    uint32_t stamp;  // when it was kept; older than the last forgetting means empty
    uint8_t argCount;
    bool given;
    uint32_t argLow[kMaxKeyArgs];
    uint32_t argHigh[kWideKeyArgs];
    uint32_t cellLow[kMaxCells];

    Answer answer() const { return Answer{given, {cellLow[0], cellLow[1], cellLow[2]}}; }
};
static_assert(sizeof(Slot) == 64, "a slot is one cache line");

// The slot holding the key's answer (`kept` true), or the one where it is to be kept; null
// when the table is full or the key has a wide argument beyond the first two.
Slot* seek(const Key& key, bool& kept);
// Keeps the host's answer in the slot that seek found.
void keep(Slot& slot, const Key& key, const Answer& answer);

void forgetAll();
void forgetGroup(AnswerGroup group);

}  // namespace frame_cache
