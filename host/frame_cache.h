// Answers of the game kept for one stretch between two waits, keyed by the row of the game
// function (whose result shape is fixed) and its argument words, compared as raw bits (so a
// NaN or -0.0 argument matches itself). Nothing is allocated; once the room for a kind of
// question is full, further calls go straight to the game.
//
// Three kinds of question, each with a layout of its own:
// - without arguments: a slot per row;
// - a reading about a ped or an entity (the first argument): each entity asked about has a
//   record of its answers, so a scan asking several things of each ped finds them side by
//   side; a row whose second entity varies (in combat with anyone, with the player) has two
//   ways in it;
// - every other question, and one that finds no room above: a table by the hash of the row
//   and the arguments, one for keys of up to three words and one for longer ones.
// The lookups are made for each row at build time and inlined where the wrapper is called;
// only asking the game, and finding a record beyond its first place, are out of line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/game_functions.h"

namespace frame_cache {

constexpr int kMaxCells = 3;

// What a caller reads of a game function's result: the low halves of its first cells, zero
// where the host handed back no result.
template <size_t Cells>
using Answer = std::array<uint32_t, Cells>;

// Answers forgotten together: the whole world at a wait or a speech request, the damage
// record's answers also when the record is cleared.
enum class AnswerGroup : uint8_t { world, damage, count };

// --- What the table says of a row

template <size_t Row>
constexpr size_t kCellsOf = static_cast<size_t>(kGameFunctions[Row].cellsRead);

constexpr bool isEntityType(std::string_view type) { return type == "Ped" || type == "Entity"; }

// Argument words: a pointer fills two (a text is kept by its address), anything else one.
template <size_t Row>
constexpr size_t kArgWordsOf = [] {
    size_t words = 0;
    for (size_t i = 0; i < static_cast<size_t>(kGameFunctions[Row].paramCount); ++i) {
        words += isPointerType(parameterType(kGameFunctions[Row], i)) ? 2 : 1;
    }
    return words;
}();

// A reading about a ped or an entity; one the damage record's clearing forgets is kept by hash.
template <size_t Row>
constexpr bool kAboutAnEntity = kGameFunctions[Row].kept == Kept::tillWait && kGameFunctions[Row].paramCount > 0 &&
                                isEntityType(parameterType(kGameFunctions[Row], 0));

// One way per entity, and one more for each further entity among the arguments.
template <size_t Row>
constexpr size_t kWaysOf = [] {
    size_t ways = 1;
    for (size_t i = 1; i < static_cast<size_t>(kGameFunctions[Row].paramCount); ++i) {
        ways += isEntityType(parameterType(kGameFunctions[Row], i));
    }
    return ways;
}();

// An entity's answer for one way: the arguments after the entity, then the cells.
template <size_t Row>
constexpr size_t kEntryWordsOf = (kArgWordsOf<Row> - 1) + kCellsOf<Row>;

// --- The cache's state, in host/frame_cache.cpp

// Stamps only grow; each forgetting takes a fresh one. A slot stamped before the last
// forgetting of everything is empty; a live one answers while its stamp is its group's.
struct Stamps {
    uint32_t liveFrom;
    uint32_t group[static_cast<int>(AnswerGroup::count)];
};
extern Stamps gStamps;

struct UnkeyedSlot {
    uint32_t stamp;
    uint32_t cell[kMaxCells];
};
extern UnkeyedSlot gUnkeyed[kGameFunctionCount];

// Each entity asked about has a record of its answers, found by the hash of its handle: the
// handle, the stamp of the stretch that took the record, a bit for each way that holds an
// answer, then each row's ways. A scan asking several things of each ped finds them in the
// ped's record, in one or two cache lines.
template <size_t... Row>
constexpr size_t entityRows(size_t (*size)(size_t ways, size_t entryWords), std::index_sequence<Row...>) {
    return ((kAboutAnEntity<Row> ? size(kWaysOf<Row>, kEntryWordsOf<Row>) : 0) + ... + 0);
}
constexpr size_t waysOf(size_t ways, size_t) { return ways; }
constexpr size_t wordsOf(size_t ways, size_t entryWords) { return ways * entryWords; }

template <size_t Row>
constexpr size_t kFirstWayBitOf = entityRows(waysOf, std::make_index_sequence<Row>());
template <size_t Row>
constexpr size_t kAnswersAt = entityRows(wordsOf, std::make_index_sequence<Row>());
static_assert(entityRows(waysOf, std::make_index_sequence<kGameFunctionCount>()) <= 64,
              "a record's ways fit the bits of one word");

// Whole cache lines, an odd number of them: records a power of two apart would share a few
// of the cache's sets and push each other out.
constexpr size_t kWordsPerLine = 16;
constexpr size_t kRecordHeadWords = 4;
constexpr size_t kRecordLines =
    (kRecordHeadWords + entityRows(wordsOf, std::make_index_sequence<kGameFunctionCount>()) + kWordsPerLine - 1) /
        kWordsPerLine | 1;

constexpr uint32_t kRecordBits = 11;
constexpr uint32_t kMostRecords = (1u << kRecordBits) / 4 * 3;
struct alignas(64) Record {
    uint32_t handle;
    uint32_t taken;  // the stamp of the stretch that took it
    uint64_t kept;   // forgotten, for the records taken, at every forgetting of everything
    uint32_t answers[kRecordLines * kWordsPerLine - kRecordHeadWords];
};
struct Records {
    Record records[1u << kRecordBits];
    Record none;  // stands for an entity that found no room: nothing is ever kept in it
    uint32_t count;
    uint16_t taken[kMostRecords];  // the records taken in this stretch, by position
};
extern Records gRecords;

// Open addressing with linear probing, never more than three quarters full, so a probe stays
// short. Between two waits of a crowded battle of 1024 listed peds with four companions, about
// a hundred short questions land here and 2,000 distances.
template <size_t KeyWords>
struct Slot {
    uint64_t key[KeyWords];  // the row in the low half of the first word, then the argument words
    uint32_t stamp;
    uint32_t cell[kMaxCells];
};
template <size_t KeyWords, uint32_t SlotBits>
struct Table {
    static constexpr size_t kKeyWords = KeyWords;
    static constexpr uint32_t kSlotBits = SlotBits;
    static constexpr uint32_t kMask = (1u << SlotBits) - 1;
    static constexpr uint32_t kMostKept = (1u << SlotBits) / 4 * 3;
    Slot<KeyWords> slots[1u << SlotBits];
    uint32_t keptCount;
};
using NarrowTable = Table<2, 14>;  // up to three argument words
using WideTable = Table<4, 13>;    // up to seven
static_assert(sizeof(Slot<NarrowTable::kKeyWords>) == 32, "two narrow slots to a cache line");
extern NarrowTable gNarrow;
extern WideTable gWide;

void forgetAll();
void forgetGroup(AnswerGroup group);

namespace detail {

template <size_t Row>
inline uint32_t currentStamp() {
    constexpr AnswerGroup group =
        kGameFunctions[Row].kept == Kept::tillWaitOrDamageClear ? AnswerGroup::damage : AnswerGroup::world;
    return gStamps.group[static_cast<int>(group)];
}

// The loops below run over a length known at build time; each is spelt out as a fold, so the
// compiler lays it out straight.
template <size_t Count, typename Step>
[[gnu::always_inline]] inline void forEachIndex(Step step) {
    [&]<size_t... I>(std::index_sequence<I...>) { (step(std::integral_constant<size_t, I>()), ...); }(
        std::make_index_sequence<Count>());
}

template <size_t Count, typename Test>
[[gnu::always_inline]] inline bool allIndices(Test test) {
    return [&]<size_t... I>(std::index_sequence<I...>) { return (test(std::integral_constant<size_t, I>()) && ...); }(
        std::make_index_sequence<Count>());
}

template <size_t Cells>
inline Answer<Cells> cellsAt(const uint32_t* cells) {
    Answer<Cells> answer;
    forEachIndex<Cells>([&](auto i) { answer[i] = cells[i]; });
    return answer;
}

template <size_t Cells>
inline void keepCells(uint32_t* cells, const Answer<Cells>& answer) {
    forEachIndex<Cells>([&](auto i) { cells[i] = answer[i]; });
}

// --- Questions without arguments

template <size_t Row, typename Asker>
[[gnu::noinline]] Answer<kCellsOf<Row>> askAndKeepUnkeyed() {
    const Answer<kCellsOf<Row>> answer = Asker::ask();
    gUnkeyed[Row].stamp = currentStamp<Row>();
    keepCells(gUnkeyed[Row].cell, answer);
    return answer;
}

template <size_t Row, typename Asker>
[[gnu::always_inline]] inline Answer<kCellsOf<Row>> answerUnkeyed() {
    const UnkeyedSlot& slot = gUnkeyed[Row];
    if (slot.stamp == currentStamp<Row>()) return cellsAt<kCellsOf<Row>>(slot.cell);
    return askAndKeepUnkeyed<Row, Asker>();
}

// --- Questions by the hash of the row and the arguments

template <size_t KeyWords>
inline auto& tableFor() {
    if constexpr (KeyWords <= NarrowTable::kKeyWords) return gNarrow;
    else return gWide;
}

template <size_t Row, size_t ArgWords>
inline auto keyOf(const std::array<uint32_t, ArgWords>& args) {
    static_assert(ArgWords < 2 * WideTable::kKeyWords, "a kept answer's arguments fill at most seven words");
    std::array<uint64_t, ArgWords / 2 + 1> key;
    forEachIndex<key.size()>([&](auto word) {
        const uint64_t low = word == 0 ? Row : args[2 * word - 1];
        uint64_t high = 0;
        if constexpr (2 * word < ArgWords) high = args[2 * word];
        key[word] = low | high << 32;
    });
    return key;
}

// Each word times a multiplier of its own, summed; the top bits of the sum choose the slot.
constexpr uint64_t kWordMultipliers[WideTable::kKeyWords] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                                                            0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull};

template <typename TableType, size_t KeyWords>
inline uint32_t firstProbe(const std::array<uint64_t, KeyWords>& key) {
    uint64_t h = 0;
    forEachIndex<KeyWords>([&](auto i) { h += key[i] * kWordMultipliers[i]; });
    return static_cast<uint32_t>(h >> (64 - TableType::kSlotBits));
}

template <size_t KeyWords, typename SlotType>
inline bool holds(const SlotType& slot, const std::array<uint64_t, KeyWords>& key) {
    return allIndices<KeyWords>([&](auto i) { return slot.key[i] == key[i]; });
}

// Asks the game and keeps its answer in `slot`, the key's own (stale) slot or an empty one;
// with no slot (a full table) only asks.
template <size_t Row, typename Asker, typename SlotType, typename... Args>
[[gnu::noinline]] Answer<kCellsOf<Row>> askAndKeepHashed(SlotType* slot, Args... args) {
    const Answer<kCellsOf<Row>> answer = Asker::ask(args...);
    if (!slot) return answer;
    const auto key = keyOf<Row>(Asker::words(args...));
    constexpr size_t KeyWords = key.size();
    if (slot->stamp < gStamps.liveFrom) {
        ++tableFor<KeyWords>().keptCount;
        forEachIndex<KeyWords>([&](auto i) { slot->key[i] = key[i]; });
    }
    slot->stamp = currentStamp<Row>();
    keepCells(slot->cell, answer);
    return answer;
}

template <size_t Row, typename Asker, typename... Args>
[[gnu::always_inline]] inline Answer<kCellsOf<Row>> answerHashed(Args... args) {
    const auto key = keyOf<Row>(Asker::words(args...));
    auto& table = tableFor<key.size()>();
    using TableType = std::remove_reference_t<decltype(table)>;
    for (uint32_t i = firstProbe<TableType>(key);; i = (i + 1) & TableType::kMask) {
        auto& slot = table.slots[i];
        if (holds(slot, key)) {
            if (slot.stamp == currentStamp<Row>()) return cellsAt<kCellsOf<Row>>(slot.cell);
            if (slot.stamp >= gStamps.liveFrom) return askAndKeepHashed<Row, Asker>(&slot, args...);
        }
        if (slot.stamp < gStamps.liveFrom) {
            const bool room = table.keptCount < TableType::kMostKept;
            return askAndKeepHashed<Row, Asker>(room ? &slot : nullptr, args...);
        }
    }
}

// --- Questions about an entity

inline uint32_t firstRecordProbe(uint32_t handle) {
    return static_cast<uint32_t>((handle * kWordMultipliers[0]) >> (64 - kRecordBits));
}

// The entity's record, taken for this stretch if it has none; gRecords.none when there is no
// room left. In host/frame_cache.cpp.
Record& findRecord(uint32_t handle);

// A record taken in an earlier stretch keeps nothing, so it may well answer here for its
// entity: asking it then takes the record anew.
inline Record& recordOf(uint32_t handle) {
    Record& record = gRecords.records[firstRecordProbe(handle)];
    return record.handle == handle ? record : findRecord(handle);
}

template <size_t Row, size_t ArgWords>
inline bool holdsArguments(const uint32_t* entry, const std::array<uint32_t, ArgWords>& args) {
    return allIndices<ArgWords - 1>([&](auto i) { return entry[i] == args[i + 1]; });
}

template <size_t Row>
constexpr uint64_t wayBit(size_t way) {
    return uint64_t{1} << (kFirstWayBitOf<Row> + way);
}

// Asks the game and keeps its answer in a free way of the entity's record.
template <size_t Row, typename Asker, typename... Args>
[[gnu::always_inline]] inline Answer<kCellsOf<Row>> askAndKeepInWay(Record& record, size_t way, Args... args) {
    const auto words = Asker::words(args...);
    const Answer<kCellsOf<Row>> answer = Asker::ask(args...);
    uint32_t* entry = record.answers + kAnswersAt<Row> + way * kEntryWordsOf<Row>;
    forEachIndex<words.size() - 1>([&](auto i) { entry[i] = words[i + 1]; });
    keepCells(entry + words.size() - 1, answer);
    record.kept |= wayBit<Row>(way);
    return answer;
}

// Takes the record for this stretch if need be; with no free way, or no record, the hashed
// table has the question.
template <size_t Row, typename Asker, typename... Args>
[[gnu::noinline]] Answer<kCellsOf<Row>> askAndKeepAboutEntity(Record* record, Args... args) {
    if (record->taken != gStamps.liveFrom) record = &findRecord(Asker::words(args...)[0]);
    size_t way = 0;
    while (way < kWaysOf<Row> && (record->kept & wayBit<Row>(way))) ++way;
    if (record == &gRecords.none || way == kWaysOf<Row>) return answerHashed<Row, Asker>(args...);
    return askAndKeepInWay<Row, Asker>(*record, way, args...);
}

template <size_t Row, typename Asker, typename... Args>
[[gnu::always_inline]] inline Answer<kCellsOf<Row>> answerAboutEntity(Args... args) {
    const auto words = Asker::words(args...);
    Record& record = recordOf(words[0]);
    const uint32_t* entry = record.answers + kAnswersAt<Row>;
    for (size_t way = 0; way < kWaysOf<Row>; ++way, entry += kEntryWordsOf<Row>) {
        if ((record.kept & wayBit<Row>(way)) && holdsArguments<Row>(entry, words)) {
            return cellsAt<kCellsOf<Row>>(entry + words.size() - 1);
        }
    }
    // The usual miss, the entity's first question of the row in a record taken for this stretch,
    // is kept where it was asked.
    if (record.taken == gStamps.liveFrom && !(record.kept & wayBit<Row>(0))) {
        return askAndKeepInWay<Row, Asker>(record, 0, args...);
    }
    return askAndKeepAboutEntity<Row, Asker>(&record, args...);
}

}  // namespace detail

// The answer kept for this question since the last forgetting, or Asker::ask(args...), kept for
// the next time it is asked. Asker::words(args...) gives the arguments' words, compared as raw
// bits. The arguments travel as they are to the calls out of line, in registers.
template <size_t Row, typename Asker, typename... Args>
[[gnu::always_inline]] inline Answer<kCellsOf<Row>> answerOf(Args... args) {
    static_assert(decltype(Asker::words(args...))().size() == kArgWordsOf<Row>,
                  "the arguments fill the words the row's parameters take");
    if constexpr (sizeof...(Args) == 0) return detail::answerUnkeyed<Row, Asker>();
    else if constexpr (kAboutAnEntity<Row>) return detail::answerAboutEntity<Row, Asker>(args...);
    else return detail::answerHashed<Row, Asker>(args...);
}

}  // namespace frame_cache
