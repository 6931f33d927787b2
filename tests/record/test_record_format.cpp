// The recording's file: what the writer writes, the reader gives back; a call much as
// guessed costs about a byte a cell; a file cut short or damaged anywhere is reported where it ends or
// breaks; another drawl's file reads all the same; a recording longer than the window keeps
// one file that starts at a keyframe and reads alone; the writing thread writes what it is
// handed, in order; a write that fails stops the writing and nothing else; the keyframes are
// found by the chunks' headers alone, and a reader started at one reads on as from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "record/chunk.h"
#include "record/keyframe_index.h"
#include "record/reader.h"
#include "record/recording_file.h"
#include "record/writer.h"
#include "recorder/background_files.h"
#include "recorder/notes.h"

namespace recording {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

size_t rowOf(uint64_t hash) { return static_cast<size_t>(gameFunctionOf(hash) - kGameFunctions); }

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string describePlace(const PointerPlace& to) {
    return "place " + std::to_string(static_cast<int>(to.place)) + "[" + std::to_string(to.index) + "]";
}

std::string describeAnswer(const Answer& answer) {
    std::string text = answer.resultMissing ? " no result;" : "";
    for (size_t i = 0; i < answer.count; ++i) text += " " + hex(answer.cells[i]);
    return text;
}

std::string describeCall(const HostCall& call) {
    std::string text = "call " + hex(call.hash) + " (";
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        const Argument& argument = call.arguments[i];
        const ArgKind kind = call.shape->kinds[i];
        text += kind == ArgKind::value  ? hex(argument.value)
                : kind == ArgKind::text ? "'" + std::string(argument.text) + "'"
                                        : describePlace(argument.to);
        text += ",";
    }
    return text + ") ->" + describeAnswer(call.answer);
}

std::string describe(const Record& record) {
    return std::visit(
        Overloaded{
            [](const Keyframe& k) {
                return "keyframe " + std::to_string(k.segment) + " at " + std::to_string(k.tickCount) + ": " +
                       std::string(k.state.begin(), k.state.end());
            },
            [](const HostCall& call) { return describeCall(call); },
            [](const PedList& peds) {
                std::string text = "peds " + std::to_string(peds.capacity) + " " + std::to_string(peds.count) + ":";
                for (int32_t handle : peds.handles) text += " " + std::to_string(handle);
                return text;
            },
            [](const GlobalRead& g) {
                return "global " + std::to_string(g.index) + (g.missing ? " missing" : " " + hex(g.value));
            },
            [](const TickCount& t) { return "tick count " + std::to_string(t.value); },
            [](const RandValue& r) { return "rand " + std::to_string(r.value); },
            [](const ScriptWait& w) { return "wait " + std::to_string(w.milliseconds); },
            [](const SpeechRecord& s) {
                std::string text = "speech " + hex(s.speaker) + " " + describePlace(s.record) + " " +
                                   std::string(s.line) + "/" + std::string(s.voice);
                for (uint64_t constant : s.constants) text += " " + hex(constant);
                return text;
            },
            [](const TickEnd&) { return std::string("tick end"); },
            [](const RecordingEnd& e) { return "end " + std::to_string(static_cast<int>(e.reason)); },
        },
        record);
}

CalendarTime minuteOf(uint32_t segment) { return {2026, 12, 26, 3, static_cast<uint8_t>(segment % 60), 7}; }

// What a test writes, with the storage its records' views lead to.
struct Script {
    std::vector<Record> records;
    std::deque<std::vector<Argument>> arguments;
    std::deque<std::vector<int32_t>> pedLists;
    std::deque<std::string> states;

    Script& keyframe(uint32_t segment, uint32_t tick, std::string state) {
        const std::string& kept = states.emplace_back(std::move(state));
        records.push_back(Keyframe{segment, tick, {reinterpret_cast<const uint8_t*>(kept.data()), kept.size()}});
        return *this;
    }
    Script& call(const char* name, std::vector<Argument> args, std::vector<uint64_t> cells, bool missing = false) {
        const GameFunction& function = kGameFunctions[rowNamedAtRunTime(name)];
        Answer answer{missing, static_cast<uint8_t>(cells.size()), {}};
        std::copy(cells.begin(), cells.end(), answer.cells.begin());
        const std::vector<Argument>& kept = arguments.emplace_back(std::move(args));
        records.push_back(HostCall{function.hash, &kShapes[rowOf(function.hash)], kept, answer});
        return *this;
    }
    Script& peds(int32_t capacity, int32_t count, std::vector<int32_t> handles) {
        const std::vector<int32_t>& kept = pedLists.emplace_back(std::move(handles));
        records.push_back(PedList{capacity, count, kept});
        return *this;
    }
    Script& add(Record record) {
        records.push_back(record);
        return *this;
    }
    static size_t rowNamedAtRunTime(std::string_view name) {
        for (size_t row = 0; row < kGameFunctionCount; ++row) {
            if (kGameFunctions[row].name == name) return row;
        }
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
};

// Into the writer, or into the notes the recorder's thread reads into one.
template <typename Recorder>
void write(Recorder& writer, const Record& record) {
    const auto call = [&](const HostCall& c) {
        if constexpr (std::is_same_v<Recorder, recorder::NoteWriter>) writer.call(rowOf(c.hash), c.arguments, c.answer);
        else writer.call(kGameFunctions[rowOf(c.hash)], c.arguments, c.answer);
    };
    std::visit(Overloaded{
                   [&](const Keyframe& k) { writer.keyframe(k.tickCount, minuteOf(k.segment), k.state); },
                   call,
                   [&](const PedList& p) { writer.pedList(p); },
                   [&](const GlobalRead& g) { writer.globalRead(g); },
                   [&](const TickCount& t) { writer.tickCount(t.value); },
                   [&](const RandValue& r) { writer.rand(r.value); },
                   [&](const ScriptWait& w) { writer.scriptWait(w.milliseconds); },
                   [&](const SpeechRecord& s) { writer.speech(s); },
                   [&](const TickEnd&) { writer.tickEnd(); },
                   [&](const RecordingEnd&) { writer.finish(); },
               },
               record);
}

std::vector<std::string> described(const std::vector<Record>& records) {
    std::vector<std::string> texts;
    for (const Record& record : records) texts.push_back(describe(record));
    return texts;
}

// The recording's file kept in memory, with where its chunks start; it can be told to fail.
struct MemoryRecording : ChunkSink {
    bool started = false;
    std::vector<uint8_t> bytes;
    std::vector<size_t> chunkStarts;
    int callsBeforeFailing = -1;  // -1: never fails
    int callsAfterFailing = 0;

    bool fails() {
        if (callsBeforeFailing < 0) return false;
        if (callsBeforeFailing == 0) return ++callsAfterFailing, true;
        --callsBeforeFailing;
        return false;
    }
    bool start(const RecordingStart& start) override {
        if (fails()) return false;
        started = true;
        bytes = encodeFileHeader({kFormatVersion, start.drawlVersion, start.startedAt, 0});
        return true;
    }
    bool put(const ChunkInfo& chunk, std::vector<uint8_t>& plain) override {
        if (fails()) return false;
        chunkStarts.push_back(bytes.size());
        return encodeChunk(chunk.kind, chunk.sequence, plain, bytes);
    }
};

struct ReadBack {
    std::vector<std::string> records;
    ReadReport report;
    std::string versionNote;
};

ReadBack readWith(Reader& reader) {
    ReadBack back;
    Record record;
    while (reader.next(record)) back.records.push_back(describe(record));
    back.report = reader.report();
    back.versionNote = reader.versionNote();
    return back;
}

ReadBack readFrom(ByteSource& source) {
    Reader reader(source);
    return readWith(reader);
}

ReadBack readAll(std::span<const uint8_t> bytes) {
    MemorySource source(bytes);
    return readFrom(source);
}

Argument value(uint64_t v) { return {v, {}, {}}; }
Argument text(std::string_view t) { return {0, t, {}}; }
Argument to(Place place, uint32_t index = 0) { return {0, {}, {place, index}}; }

// Every kind of record, and answers as before among them.
Script everyKind() {
    Script script;
    script.keyframe(0, 1000, "state at load")
        .add(TickCount{1000})
        .call("PLAYER_PED_ID", {}, {256})
        .call("IS_PED_IN_COMBAT", {value(256), value(0)}, {1})
        .call("IS_PED_IN_COMBAT", {value(256), value(0)}, {1})
        .call("IS_PED_IN_COMBAT", {value(256), value(0)}, {0})
        .call("IS_PED_IN_COMBAT", {value(256), value(257)}, {0})
        .call("GET_HASH_KEY", {text("REL_GANG_DUTCHS")}, {0x3D714F12})
        .call("GET_ENTITY_COORDS", {value(256), value(1), value(1)}, {0x3F800000, 0x40000000, 0xC0400000})
        .call("GET_ENTITY_COORDS", {value(256), value(1), value(1)}, {0x3F800000, 0x40000000, 0xC0400000})
        .call("GET_CURRENT_PED_WEAPON", {value(256), to(Place::weaponSlot, 3), value(0), value(3), value(1)}, {0xA2719263})
        .call("GET_CURRENT_PED_WEAPON", {value(256), to(Place::weaponSlot, 3), value(0), value(3), value(1)}, {0xA2719263})
        .call("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", {value(0), to(Place::aimTarget)}, {300})
        .call("GET_PED_LAST_WEAPON_IMPACT_COORD", {value(256), to(Place::stack)}, {0x41200000, 0, 0xFFFFFFFF})
        .call("GET_PED_LAST_WEAPON_IMPACT_COORD", {value(256), to(Place::none)}, {0, 0, 0})
        .call("IS_PED_HUMAN", {value(300)}, {0}, true)
        .call("IS_PED_HUMAN", {value(300)}, {0}, true)
        .call("GET_ENTITY_HEALTH", {value(300)}, {0xFFFFFFFFFFFFFFFF})
        .peds(1024, 3, {256, 300, 299})
        .peds(1024, 3, {256, 300, 299})
        .peds(1024, 2000, {256, 300, 299})
        .peds(1024, -1, {})
        .add(GlobalRead{11170, false, 4})
        .add(GlobalRead{11170, false, 4})
        .add(GlobalRead{11170, true, 0})
        .add(RandValue{0})
        .add(RandValue{32767})
        .add(ScriptWait{1000})
        .add(TickCount{0xFFFFFFF0})
        .add(TickCount{0xFFFFFFF0})
        .add(TickCount{0x10});
    script.add(SpeechRecord{256, {Place::secondRequest}, "FIGHT_WON", "0041_P_M_ONE", {0, 1, 0, 0x67F3AB43, 0, 1}})
        .add(ScriptWait{0})
        .add(TickEnd{})
        .add(RecordingEnd{EndReason::unloaded});
    return script;
}

std::vector<uint8_t> writeRecording(const std::vector<Record>& records, WriterSettings settings = {}) {
    MemoryRecording sink;
    Writer writer(sink, settings);
    for (const Record& record : records) write(writer, record);
    EXPECT_FALSE(writer.failed()) << writer.failure();
    return sink.bytes;
}

TEST(RecordFormat, everyRecordKindReadsBackAsWritten) {
    const Script script = everyKind();
    const ReadBack back = readAll(writeRecording(script.records));
    EXPECT_EQ(back.records, described(script.records));
    EXPECT_EQ(back.report.ending, Ending::finished) << back.report.message;
    EXPECT_EQ(back.versionNote, "");
}

// A reader of another build decodes calls by the shapes the file declares, not by its table.
TEST(RecordFormat, aFunctionsShapeTravelsWithItsCalls) {
    const std::vector<uint8_t> file = writeRecording(everyKind().records);
    MemorySource source(file);
    Reader reader(source);
    Record record;
    size_t calls = 0;
    while (reader.next(record)) {
        if (const HostCall* call = std::get_if<HostCall>(&record)) {
            EXPECT_EQ(*call->shape, kShapes[rowOf(call->hash)]);
            ++calls;
        }
    }
    EXPECT_GT(calls, 0u);
}

// Calls of many ticks, each much like the last but not quite: calls come and go, answers
// repeat, walk, jump or go missing, points just read are handed on. Whatever the guesses,
// every call reads back as written, in every segment.
Script ticksMuchAlike(uint32_t seed, uint32_t ticks = 60) {
    std::mt19937 draw(seed);
    Script script;
    std::vector<uint32_t> positions = {0x42C80000, 0xC1200000, 0x3F800000, 0x80000001};
    uint32_t segment = 0;
    script.keyframe(segment, 0, "start");
    for (uint32_t tick = 0; tick < ticks; ++tick) {
        if (tick % 25 == 24) script.keyframe(++segment, tick * 16, "later");
        script.add(TickCount{tick * 16}).call("GET_GAME_TIMER", {}, {tick * 16});
        const size_t peds = 2 + draw() % 3;
        for (size_t ped = 0; ped < peds; ++ped) {
            uint32_t& x = positions[ped % positions.size()];
            x += draw() % 4 == 0 ? draw() : 37;  // mostly an even pace, now and then a jump
            const std::vector<uint64_t> at = {x, x ^ 0x00400000, draw() % 2 ? x : 0};
            // A result the host did not hand back reads back as zeros.
            const bool missing = draw() % 9 == 0;
            script.call("GET_ENTITY_COORDS", {value(300 + ped), value(1), value(1)}, missing ? std::vector<uint64_t>(3) : at, missing);
            std::vector<Argument> between = {value(positions[0]), value(positions[1]), value(positions[2])};
            for (uint64_t cell : at) between.push_back(value(cell));
            between.push_back(value(draw() % 2));
            script.call("GET_DISTANCE_BETWEEN_COORDS", between, {draw() % 3 ? 0x41200000u : draw()});
            script.call("IS_PED_IN_COMBAT", {value(300 + ped), value(0)}, {draw() % 5 == 0});
        }
        if (draw() % 4 == 0) script.call("GET_HASH_KEY", {text(draw() % 2 ? "REL_COP" : "REL_GANG_DUTCHS")}, {draw()});
        if (draw() % 3 == 0) {
            script.call("GET_CURRENT_PED_WEAPON", {value(256), to(Place::weaponSlot, draw() % 3), value(0), value(3), value(1)},
                        {draw() % 2 ? 0xA2719263 : 0});
        }
        script.add(TickEnd{});
    }
    script.add(RecordingEnd{EndReason::unloaded});
    return script;
}

TEST(RecordFormat, callsOfTicksMuchAlikeReadBackAsWritten) {
    for (uint32_t seed : {1u, 2u, 3u, 77u}) {
        const Script script = ticksMuchAlike(seed);
        const ReadBack back = readAll(writeRecording(script.records));
        EXPECT_EQ(back.records, described(script.records)) << "seed " << seed;
        EXPECT_EQ(back.report.ending, Ending::finished) << "seed " << seed << ": " << back.report.message;
    }
}

// What the format saves: a call answered as in the last tick, a position that moves at an
// even pace, a distance between points just read, each costs about a byte a cell once the
// writer has seen it twice.
TEST(RecordFormat, aCallMuchAsGuessedCostsAboutAByteACell) {
    const auto coords = [](uint64_t ped, std::vector<uint64_t> at) {
        return std::pair{std::vector<Argument>{value(ped), value(1), value(1)}, at};
    };
    struct Case {
        const char* what;
        const char* function;
        // The tick's calls: arguments and answer cells, the last call is the one weighed.
        std::function<std::vector<std::pair<std::vector<Argument>, std::vector<uint64_t>>>(uint32_t tick)> calls;
    };
    const Case cases[] = {
        {"the game timer as before", "GET_GAME_TIMER", [](uint32_t) { return std::vector{std::pair{std::vector<Argument>{}, std::vector<uint64_t>{123456}}}; }},
        {"in combat as before", "IS_PED_IN_COMBAT", [](uint32_t) { return std::vector{std::pair{std::vector<Argument>{value(256), value(0)}, std::vector<uint64_t>{1}}}; }},
        {"a weapon cell as before", "GET_CURRENT_PED_WEAPON",
         [](uint32_t) {
             return std::vector{std::pair{std::vector<Argument>{value(256), to(Place::weaponSlot, 3), value(0), value(3), value(1)},
                                          std::vector<uint64_t>{0xA2719263}}};
         }},
        {"a ped walking at an even pace", "GET_ENTITY_COORDS",
         [&](uint32_t tick) { return std::vector{coords(700, {0x43C80000 + 3000 * tick, 0xC3480000 - 70 * tick, 0x41A00000})}; }},
        {"the distance between two points just read", "GET_DISTANCE_BETWEEN_COORDS",
         [&](uint32_t tick) {
             // Points that jump about, so that only what was just read can guess them.
             const float px = 100.0f + 13.0f * static_cast<float>(tick * tick), py = -4.0f * static_cast<float>(tick), pz = 1.5f;
             const float ax = -7.0f * static_cast<float>(tick), ay = 50.0f + static_cast<float>(tick * tick), az = 0.25f;
             const auto bits = [](float v) { return uint64_t{std::bit_cast<uint32_t>(v)}; };
             const float apart = std::sqrt((px - ax) * (px - ax) + (py - ay) * (py - ay) + (pz - az) * (pz - az));
             return std::vector{coords(256, {bits(px), bits(py), bits(pz)}), coords(700, {bits(ax), bits(ay), bits(az)}),
                                std::pair{std::vector<Argument>{value(bits(px)), value(bits(py)), value(bits(pz)), value(bits(ax)),
                                                                value(bits(ay)), value(bits(az)), value(1)},
                                          std::vector<uint64_t>{bits(apart)}}};
         }},
    };
    for (const Case& c : cases) {
        MemoryRecording sink;
        Writer writer(sink);
        writer.keyframe(0, minuteOf(0), {});
        const GameFunction& weighed = kGameFunctions[Script::rowNamedAtRunTime(c.function)];
        uint64_t lastCallBytes = 0;
        for (uint32_t tick = 0; tick < 4; ++tick) {
            const auto calls = c.calls(tick);
            for (size_t i = 0; i < calls.size(); ++i) {
                const bool last = i + 1 == calls.size();
                const GameFunction& function = last ? weighed : kGameFunctions[rowNamed("GET_ENTITY_COORDS")];
                const Answer answer{false, static_cast<uint8_t>(calls[i].second.size()), [&] {
                                        std::array<uint64_t, kMostAnswerCells> cells{};
                                        std::copy(calls[i].second.begin(), calls[i].second.end(), cells.begin());
                                        return cells;
                                    }()};
                const uint64_t before = writer.recordBytes();
                writer.call(function, calls[i].first, answer);
                if (last) lastCallBytes = writer.recordBytes() - before;
            }
            writer.tickEnd();
        }
        const FunctionShape& shape = kShapes[rowOf(weighed.hash)];
        EXPECT_LE(lastCallBytes, 2 + callCellsOf(shape)) << c.what;
        EXPECT_FALSE(writer.failed()) << c.what << ": " << writer.failure();
    }
}

// The ped list of a battle, listed as before, costs its capacity alone.
TEST(RecordFormat, aPedListAsBeforeCostsItsCapacityAlone) {
    std::vector<int32_t> battle;
    for (int32_t h = 256; h < 256 + 160; ++h) battle.push_back(h * 3);
    MemoryRecording sink;
    Writer writer(sink);
    writer.keyframe(0, minuteOf(0), {});
    writer.pedList({1024, 160, battle});
    const uint64_t once = writer.recordBytes();
    writer.pedList({1024, 160, battle});
    EXPECT_LE(writer.recordBytes() - once, 3u);
}

// --- Damaged files

struct Damage {
    std::string what;
    std::vector<uint8_t> bytes;
    Ending ending;
    uint32_t chunk;    // where the reading stops
    uint64_t offset;   // where that chunk starts
    size_t records;    // records read before it
    std::string says;  // in the report's message
};

struct Written {
    std::vector<uint8_t> bytes;
    std::vector<size_t> chunkStarts;
    std::vector<size_t> recordsBefore;  // records in the chunks before each chunk, and in all
};

// Three ticks, a chunk each, after the keyframe's chunk; a second keyframe, a chunk of its own,
// before the second tick.
Written threeChunks() {
    Script script;
    script.keyframe(0, 5000, "the state");
    std::vector<size_t> recordsBefore = {0, 1};
    for (uint32_t tick = 0; tick < 3; ++tick) {
        if (tick == 1) {
            script.keyframe(1, 5010, "the state later");
            recordsBefore.push_back(script.records.size());
        }
        script.add(TickCount{5000 + 16 * tick})
            .call("IS_PED_IN_COMBAT", {value(256), value(0)}, {tick % 2})
            .call("GET_HASH_KEY", {text("REL_GANG_DUTCHS")}, {0x3D714F12})
            .peds(1024, 2, {256, 512});
        if (tick == 2) script.add(RecordingEnd{EndReason::unloaded});
        recordsBefore.push_back(script.records.size());
    }
    MemoryRecording sink;
    Writer writer(sink);
    size_t written = 0;
    for (size_t chunk = 1; chunk < recordsBefore.size(); ++chunk) {
        for (; written < recordsBefore[chunk]; ++written) write(writer, script.records[written]);
        writer.closeChunk();
    }
    EXPECT_FALSE(writer.failed());
    EXPECT_EQ(sink.chunkStarts.size() + 1, recordsBefore.size());
    return {sink.bytes, sink.chunkStarts, recordsBefore};
}

std::vector<uint8_t> cutAt(const std::vector<uint8_t>& bytes, size_t length) { return {bytes.begin(), bytes.begin() + length}; }

std::vector<uint8_t> flipAt(std::vector<uint8_t> bytes, size_t at) {
    bytes[at] ^= 0x20;
    return bytes;
}

std::string chunkAt(size_t chunk, size_t start) {
    return "chunk " + std::to_string(chunk) + " (byte " + std::to_string(start) + ")";
}

void addDamagedChunks(const Written& file, std::vector<Damage>& cases) {
    const size_t chunks = file.chunkStarts.size();
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
        const size_t start = file.chunkStarts[chunk];
        const size_t end = chunk + 1 < chunks ? file.chunkStarts[chunk + 1] : file.bytes.size();
        const auto index = static_cast<uint32_t>(chunk);
        const size_t before = file.recordsBefore[chunk];
        const std::string name = " of " + chunkAt(chunk, start);
        const std::string whole = "after " + std::to_string(chunk) + " whole chunks (byte " + std::to_string(start) + ")";
        cases.push_back({"cut before the header" + name, cutAt(file.bytes, start), Ending::cutShort, index, start, before, whole});
        cases.push_back({"cut in the header" + name, cutAt(file.bytes, start + 7), Ending::cutShort, index, start, before,
                         "inside the header of " + chunkAt(chunk, start)});
        std::mt19937 draw(index);
        for (int i = 0; i < 3; ++i) {
            const size_t at = start + kChunkHeaderBytes + draw() % (end - start - kChunkHeaderBytes);
            cases.push_back({"cut at byte " + std::to_string(at) + name, cutAt(file.bytes, at), Ending::cutShort, index,
                             start, before, "inside " + chunkAt(chunk, start)});
        }
        const std::string damaged = chunkAt(chunk, start) + " is damaged";
        for (size_t field : {0, 1, 5, 9, 13, 17, 20}) {
            cases.push_back({"flip header byte " + std::to_string(field) + name, flipAt(file.bytes, start + field),
                             Ending::damaged, index, start, before, damaged + ": its header's checksum does not match"});
        }
        for (size_t at : {start + kChunkHeaderBytes, (start + kChunkHeaderBytes + end) / 2, end - 1}) {
            cases.push_back({"flip payload byte " + std::to_string(at) + name, flipAt(file.bytes, at), Ending::damaged,
                             index, start, before, damaged + ": its payload's checksum does not match"});
        }
    }
}

std::vector<Damage> damagedFiles(const Written& file) {
    std::vector<Damage> cases;
    addDamagedChunks(file, cases);
    const size_t headerBytes = file.chunkStarts[0];
    cases.push_back({"cut in the file header", cutAt(file.bytes, headerBytes - 3), Ending::cutShort, 0, 0, 0, "inside its header"});
    cases.push_back({"cut to nothing", {}, Ending::cutShort, 0, 0, 0, "inside its header"});
    cases.push_back({"flip in the magic", flipAt(file.bytes, 2), Ending::notARecording, 0, 0, 0, "not a drawl recording"});
    for (size_t at = kMagic.size(); at < headerBytes; ++at) {
        cases.push_back({"flip file header byte " + std::to_string(at), flipAt(file.bytes, at), Ending::damaged, 0, 0, 0,
                         "file header is damaged"});
    }
    std::vector<uint8_t> longer = file.bytes;
    longer.push_back(0);
    cases.push_back({"a byte after the end", longer, Ending::damaged, static_cast<uint32_t>(file.chunkStarts.size()),
                     file.bytes.size(), file.recordsBefore.back(), "goes on after the recording's end"});
    return cases;
}

TEST(RecordFormat, aDamagedFileReadsUpToWhereItEndsOrBreaksAndSaysWhere) {
    const Written file = threeChunks();
    ASSERT_EQ(readAll(file.bytes).report.ending, Ending::finished);
    for (const Damage& damage : damagedFiles(file)) {
        const ReadBack back = readAll(damage.bytes);
        EXPECT_EQ(back.report.ending, damage.ending) << damage.what << ": " << back.report.message;
        EXPECT_EQ(back.report.chunk, damage.chunk) << damage.what << ": " << back.report.message;
        EXPECT_EQ(back.report.offset, damage.offset) << damage.what << ": " << back.report.message;
        EXPECT_EQ(back.records.size(), damage.records) << damage.what << ": " << back.report.message;
        EXPECT_NE(back.report.message.find(damage.says), std::string::npos) << damage.what << ": " << back.report.message;
    }
}

// Payloads whose checksums hold but whose records do not.
TEST(RecordFormat, aMalformedRecordIsRefusedWithItsChunk) {
    // A function of hash 0x0807060504030201 with two value parameters and a result cell.
    const uint8_t declare = static_cast<uint8_t>(Tag::function);
    const std::vector<uint8_t> declaration = {declare, 1, 2, 3, 4, 5, 6, 7, 8, 2, 0, 0, 1};
    auto with = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> payload = declaration;
        payload.insert(payload.end(), tail.begin(), tail.end());
        return payload;
    };
    const auto tag = [](Tag t) { return static_cast<uint8_t>(t); };
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        const char* says;
    };
    const Case cases[] = {
        {"an unknown tag", {0x7F}, "of no known kind"},
        {"an answer neither handed back nor missing", with({tag(Tag::call), 0, 0, 0, 4, 0}), "neither handed back nor missing"},
        {"a global neither handed back nor missing", {tag(Tag::global), 4, 2, 0}, "neither handed back nor missing"},
        {"a call of an undeclared function", {tag(Tag::call), 3, 1, 0, 0}, "not declared"},
        {"a number of eleven bytes", {tag(Tag::wait), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "longer than 64 bits"},
        {"a text past its chunk", {tag(Tag::speech), 1, 3, 40, 'a'}, "past the end"},
        {"a text too long", {tag(Tag::speech), 1, 3, 0x80, 0x02}, "longer than any"},
        {"a call cut at the chunk's end", with({tag(Tag::call), 0}), "past the end"},
        {"a place the plug-in has not", {tag(Tag::speech), 1, 7}, "no place"},
        {"records after the end", {tag(Tag::end), 0, tag(Tag::tickEnd)}, "after the recording's end"},
        {"a ped list as before never listed", {tag(Tag::pedsAsBefore), 0x80, 0x10}, "not asked before"},
        {"a ped handle's step beyond 64 bits",
         {tag(Tag::peds), 0x80, 0x10, 2, 2, 0x80, 0x80, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         "outside 32 bits"},
        {"a function of nine parameters", {declare, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "too many parameters"},
        {"a tick count step beyond 32 bits", {tag(Tag::tickCount), 0x80, 0x80, 0x80, 0x80, 0x20}, "outside 32 bits"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = encodeFileHeader({kFormatVersion, buildDrawlVersion(), minuteOf(0), 0});
        const uint8_t keyframe[] = {0, 0};
        ASSERT_TRUE(encodeChunk(ChunkKind::keyframe, 0, keyframe, file));
        const size_t recordsAt = file.size();
        ASSERT_TRUE(encodeChunk(ChunkKind::records, 1, c.payload, file));
        const ReadBack back = readAll(file);
        EXPECT_EQ(back.report.ending, Ending::damaged) << c.what << ": " << back.report.message;
        EXPECT_EQ(back.report.chunk, 1u) << c.what;
        EXPECT_NE(back.report.message.find("chunk 1 (byte " + std::to_string(recordsAt) + ")"), std::string::npos)
            << c.what << ": " << back.report.message;
        EXPECT_NE(back.report.message.find(c.says), std::string::npos) << c.what << ": " << back.report.message;
    }
}

// Keyframes number their segments from the file header's on, and each starts its segment's
// memory afresh: a call of a function declared before the keyframe is refused.
TEST(RecordFormat, keyframesFollowInOrderAndEachStartsItsSegmentAfresh) {
    const uint8_t call = static_cast<uint8_t>(Tag::call);
    const uint8_t end = static_cast<uint8_t>(Tag::end);
    // A function of two value parameters and a result cell, then its call: arguments 5 and 6,
    // answer 9 (each cell zigzag, as its difference from a guess of nothing).
    const std::vector<uint8_t> declareAndCall = {static_cast<uint8_t>(Tag::function), 1, 2, 3, 4, 5, 6, 7, 8, 2, 0, 0, 1,
                                                 call, 0, 10, 12, 0, 18};
    struct Chunk {
        ChunkKind kind;
        std::vector<uint8_t> payload;
    };
    const auto keyframe = [](uint8_t segment) { return Chunk{ChunkKind::keyframe, {segment, 0}}; };
    const auto records = [](std::vector<uint8_t> payload) { return Chunk{ChunkKind::records, std::move(payload)}; };
    struct Case {
        const char* what;
        uint32_t firstSegment;
        std::vector<Chunk> chunks;
        Ending ending;
        uint32_t chunk;  // where the reading stops
        const char* says;
    };
    const Case cases[] = {
        {"keyframes in order from the header's", 7, {keyframe(7), records(declareAndCall), keyframe(8), records({end, 0})},
         Ending::finished, 4, "in good order"},
        {"a keyframe of no segment", 0, {{ChunkKind::keyframe, {}}}, Ending::damaged, 0, "past the end"},
        {"a first keyframe not the header's", 0, {keyframe(1)}, Ending::damaged, 0, "out of its segments' order"},
        {"a keyframe skipping a segment", 0, {keyframe(0), keyframe(2)}, Ending::damaged, 1, "out of its segments' order"},
        {"a file starting with records", 0, {records({end, 0})}, Ending::damaged, 0, "starts with a keyframe"},
        {"a call across a keyframe", 0,
         {keyframe(0), records(declareAndCall), keyframe(1), records({call, 0, 10, 12, 0, 18})}, Ending::damaged, 3,
         "not declared"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = encodeFileHeader({kFormatVersion, buildDrawlVersion(), minuteOf(0), c.firstSegment});
        std::vector<size_t> starts;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            starts.push_back(file.size());
            ASSERT_TRUE(encodeChunk(c.chunks[i].kind, static_cast<uint32_t>(i), c.chunks[i].payload, file));
        }
        starts.push_back(file.size());
        const ReadBack back = readAll(file);
        EXPECT_EQ(back.report.ending, c.ending) << c.what << ": " << back.report.message;
        EXPECT_EQ(back.report.chunk, c.chunk) << c.what << ": " << back.report.message;
        EXPECT_EQ(back.report.offset, starts[c.chunk]) << c.what << ": " << back.report.message;
        EXPECT_NE(back.report.message.find(c.says), std::string::npos) << c.what << ": " << back.report.message;
    }
}

TEST(RecordFormat, aFileOfAnotherDrawlSaysBothVersionsAndReadsAllTheSame) {
    const Script script = everyKind();
    const ReadBack back = readAll(writeRecording(script.records, {"0.9.1"}));
    EXPECT_EQ(back.records, described(script.records));
    EXPECT_EQ(back.report.ending, Ending::finished);
    EXPECT_EQ(back.versionNote, "recorded by drawl 0.9.1, read by drawl " + std::string(buildDrawlVersion()));
}

TEST(RecordFormat, aFileOfAnotherFormatVersionIsRefused) {
    std::vector<uint8_t> file = encodeFileHeader({kFormatVersion + 1, buildDrawlVersion(), minuteOf(0), 0});
    const ReadBack back = readAll(file);
    EXPECT_EQ(back.report.ending, Ending::notARecording);
    EXPECT_NE(back.report.message.find("format version " + std::to_string(kFormatVersion + 1)), std::string::npos)
        << back.report.message;
}

// --- Writes that fail

TEST(RecordFormat, whatStopsTheWritingStopsItAloneAndForGood) {
    struct Case {
        const char* what;
        int sinkCallsBeforeFailing;
        std::function<void(Writer&)> write;
        const char* says;
    };
    const std::string longText(kLongestText + 1, 'x');
    const Argument tooLong[] = {text(longText)};
    const Argument combatArgs[] = {value(256), value(0)};
    const GameFunction stranger = kGameFunctions[rowNamed("GET_GAME_TIMER")];
    const Case cases[] = {
        {"a recording that cannot start", 0, [](Writer&) {}, "could not be started"},
        {"a chunk that cannot be written", 1, [](Writer&) {}, "could not be written"},
        {"a keyframe that cannot be written", 3, [](Writer& w) { w.keyframe(5000, minuteOf(1), {}); }, "could not be written"},
        {"a text too long", -1, [&](Writer& w) { w.call(kGameFunctions[rowNamed("GET_HASH_KEY")], tooLong, {false, 1, {}}); }, "cannot hold"},
        {"other arguments than the row", -1, [&](Writer& w) { w.call(kGameFunctions[rowNamed("GET_GAME_TIMER")], combatArgs, {false, 1, {}}); }, "other arguments"},
        {"a function of no row", -1, [&](Writer& w) { w.call(stranger, {}, {false, 1, {}}); }, "outside the table"},
    };
    for (const Case& c : cases) {
        MemoryRecording sink;
        sink.callsBeforeFailing = c.sinkCallsBeforeFailing;
        Writer writer(sink);
        writer.keyframe(0, minuteOf(0), {});
        writer.tickCount(1);
        writer.closeChunk();
        c.write(writer);
        writer.tickCount(2);
        writer.closeChunk();
        writer.keyframe(20000, minuteOf(3), {});
        writer.finish();
        EXPECT_TRUE(writer.failed()) << c.what;
        EXPECT_NE(writer.failure().find(c.says), std::string::npos) << c.what << ": " << writer.failure();
        EXPECT_LE(sink.callsAfterFailing, 1) << c.what;
        if (c.sinkCallsBeforeFailing < 0) {
            EXPECT_EQ(readAll(sink.bytes).report.ending, Ending::cutShort) << c.what;
        }
    }
}

TEST(RecordFormat, aRecordBeforeTheFirstKeyframeStopsTheWriting) {
    MemoryRecording sink;
    Writer writer(sink);
    writer.tickCount(5);
    writer.keyframe(5, minuteOf(0), {});
    EXPECT_TRUE(writer.failed());
    EXPECT_NE(writer.failure().find("before the first keyframe"), std::string::npos);
    EXPECT_FALSE(sink.started);
}

// --- The file

struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("drawl-record-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

ReadBack readFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    FileSource source(file);
    const ReadBack back = readFrom(source);
    std::fclose(file);
    return back;
}

constexpr FileSettings kSmallWindow = {2500, 2000};
constexpr uint32_t kKeyframeEveryMs = 1000;
constexpr uint32_t kTickMs = 250;

// A recording of a keyframe a second and a tick every quarter second, each tick a chunk.
struct LongRecording {
    Script script;
    std::vector<size_t> keyframeAt;  // the index of each keyframe among the records

    explicit LongRecording(uint32_t seconds) {
        for (uint32_t ms = 0; ms < seconds * 1000; ms += kTickMs) {
            if (ms % kKeyframeEveryMs == 0) {
                keyframeAt.push_back(script.records.size());
                script.keyframe(ms / kKeyframeEveryMs, ms, "state at " + std::to_string(ms));
            }
            script.add(TickCount{ms}).call("IS_PED_IN_COMBAT", {value(256), value(0)}, {1}).add(TickEnd{});
        }
        script.add(RecordingEnd{EndReason::unloaded});
    }
    uint32_t tickCountAt(size_t keyframe) const { return std::get<Keyframe>(script.records[keyframeAt[keyframe]]).tickCount; }
};

// Whenever a chunk has gone out, the folder holds the recording's file alone; it starts at a
// keyframe at least the window before the last tick (or at the first), holds every record
// written since then and reads alone from that keyframe to its last whole chunk. At the end,
// it reads to the recording's end.
TEST(RecordFormat, aRecordingLongerThanTheWindowKeepsOneFileThatReadsAloneFromAKeyframe) {
    const Folder folder;
    const LongRecording recording(12);
    const std::vector<Record>& records = recording.script.records;
    RecordingFile file(folder.path.string(), kSmallWindow);
    Writer writer(file);
    uint32_t lastTick = 0;
    std::set<uint32_t> firstSegments;
    for (size_t written = 0; written < records.size(); ++written) {
        write(writer, records[written]);
        if (const TickCount* tick = std::get_if<TickCount>(&records[written])) lastTick = tick->value;
        if (!std::holds_alternative<TickEnd>(records[written]) && written + 1 < records.size()) continue;
        writer.closeChunk();
        ASSERT_FALSE(writer.failed()) << writer.failure();
        ASSERT_EQ(folder.names(), std::vector<std::string>{std::filesystem::path(file.path()).filename().string()});
        const ReadBack back = readFile(file.path());
        ASSERT_FALSE(back.records.empty());
        const size_t first = static_cast<size_t>(std::find(recording.keyframeAt.begin(), recording.keyframeAt.end(),
                                                           written + 1 - back.records.size()) - recording.keyframeAt.begin());
        ASSERT_LT(first, recording.keyframeAt.size()) << "the file does not start at a keyframe: " << back.records[0];
        const std::vector<Record> since(records.begin() + static_cast<ptrdiff_t>(recording.keyframeAt[first]),
                                        records.begin() + static_cast<ptrdiff_t>(written + 1));
        ASSERT_EQ(back.records, described(since)) << "at record " << written;
        EXPECT_TRUE(first == 0 || lastTick - recording.tickCountAt(first) >= kSmallWindow.keptWindowMs) << back.records[0];
        EXPECT_LE(lastTick - recording.tickCountAt(first),
                  kSmallWindow.keptWindowMs + kSmallWindow.rollOverEveryMs + kKeyframeEveryMs) << back.records[0];
        EXPECT_EQ(back.report.ending, written + 1 == records.size() ? Ending::finished : Ending::cutShort) << back.report.message;
        firstSegments.insert(std::get<Keyframe>(since[0]).segment);
    }
    EXPECT_GT(firstSegments.size(), 2u) << "the file rolled over less than twice";
}

TEST(RecordFormat, aRollOverThatCannotMakeItsNewFileStopsTheWriting) {
    struct Case {
        const char* what;
        std::function<void(const Folder&, const RecordingFile&)> spoil;
        bool keepsRecording;  // the recording's file stays whole
    };
    const Case cases[] = {
        {"a file of the new name already there",
         [](const Folder&, const RecordingFile& file) {
             std::FILE* other = std::fopen((file.path() + ".new").c_str(), "wb");
             std::fputs("another file", other);
             std::fclose(other);
         },
         true},
        {"the folder gone", [](const Folder& folder, const RecordingFile&) { std::filesystem::remove_all(folder.path); }, false},
    };
    for (const Case& c : cases) {
        const Folder folder;
        const LongRecording recording(12);
        RecordingFile file(folder.path.string(), kSmallWindow);
        Writer writer(file);
        for (size_t i = 0; i < recording.keyframeAt[1]; ++i) write(writer, recording.script.records[i]);
        c.spoil(folder, file);
        for (size_t i = recording.keyframeAt[1]; i < recording.script.records.size(); ++i) {
            write(writer, recording.script.records[i]);
        }
        EXPECT_TRUE(writer.failed()) << c.what;
        EXPECT_NE(writer.failure().find("could not be written"), std::string::npos) << c.what << ": " << writer.failure();
        if (!c.keepsRecording) continue;
        const ReadBack back = readFile(file.path());
        EXPECT_EQ(back.report.ending, Ending::cutShort) << c.what << ": " << back.report.message;
        EXPECT_EQ(back.records.front(), describe(recording.script.records[0])) << c.what;
        std::FILE* other = std::fopen((file.path() + ".new").c_str(), "rb");
        char kept[32] = {};
        EXPECT_TRUE(other && std::fgets(kept, sizeof kept, other)) << c.what;
        if (other) std::fclose(other);
        EXPECT_STREQ(kept, "another file") << c.what;
    }
}

TEST(RecordFormat, twoRecordingsBegunInOneSecondKeepTheirOwnFiles) {
    const Folder folder;
    RecordingFile firstFile(folder.path.string());
    RecordingFile secondFile(folder.path.string());
    Writer first(firstFile);
    Writer second(secondFile);
    first.keyframe(0, {2026, 12, 26, 3, 11, 5}, {});
    second.keyframe(0, {2026, 12, 26, 3, 11, 5}, {});
    first.tickCount(16);
    second.tickCount(32);
    first.finish();
    second.finish();
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"drawl-20261226-031105-1.drawlrec", "drawl-20261226-031105.drawlrec"}));
    EXPECT_EQ(readFile(firstFile.path()).records, (std::vector<std::string>{"keyframe 0 at 0: ", "tick count 16", "end 0"}));
    EXPECT_EQ(readFile(secondFile.path()).records, (std::vector<std::string>{"keyframe 0 at 0: ", "tick count 32", "end 0"}));
    EXPECT_NE(firstFile.path(), secondFile.path());
}

// The writing thread writes what the script's thread handed over, in order, and hands back
// storage of a whole chunk's room, so a hand-over never allocates; a write that failed on the
// thread stops the writing at the next hand-over.
// The script's thread notes what it is handed; the recorder's thread reads the notes into
// the writer, in order, whether they come a chunk at a time or fill buffer after buffer.
TEST(RecordFormat, theRecordersThreadWritesWhatWasNotedInOrder) {
    struct Case {
        const char* what;
        Script script;
    };
    const Case cases[] = {
        {"every kind of record", everyKind()},
        {"buffers' worth of ticks", ticksMuchAlike(5, 4000)},
    };
    for (const Case& c : cases) {
        const Folder folder;
        recorder::BackgroundFiles files(folder.path.string());
        recorder::NoteWriter notes(files);
        for (const Record& record : c.script.records) {
            write(notes, record);
            if (std::holds_alternative<TickEnd>(record)) notes.closeChunk();
        }
        ASSERT_FALSE(notes.failed()) << c.what;
        files.drain();
        const std::vector<std::string> names = folder.names();
        ASSERT_EQ(names.size(), 1u) << c.what;
        const ReadBack back = readFile((folder.path / names[0]).string());
        EXPECT_EQ(back.records, described(c.script.records)) << c.what;
        EXPECT_EQ(back.report.ending, Ending::finished) << c.what << ": " << back.report.message;
    }
}

// A hand-over swaps in a buffer of the same size; a write that fails on the recorder's thread
// stops the noting at the next hand-over.
TEST(RecordFormat, theRecordersThreadTakesBuffersUntilAWriteFails) {
    const Folder folder;
    recorder::BackgroundFiles files(folder.path.string());
    std::vector<uint8_t> buffer(recorder::kNoteBufferBytes, 0);
    EXPECT_TRUE(files.hand(buffer, 0));
    EXPECT_EQ(buffer.size(), recorder::kNoteBufferBytes);

    recorder::BackgroundFiles nowhere("/nonexistent/drawl-record-folder");
    recorder::NoteWriter stopped(nowhere);
    stopped.keyframe(0, minuteOf(0), {});
    nowhere.drain();
    EXPECT_FALSE(stopped.failed());
    stopped.tickCount(16);
    stopped.closeChunk();
    EXPECT_TRUE(stopped.failed());
}

TEST(RecordFormat, anUnwritableFolderStopsTheWriting) {
    RecordingFile file("/nonexistent/drawl-record-folder");
    Writer writer(file);
    writer.keyframe(0, minuteOf(0), {});
    writer.tickCount(16);
    writer.finish();
    EXPECT_TRUE(writer.failed());
    EXPECT_TRUE(file.path().empty());
}

// --- Reading from a keyframe

std::vector<IndexedKeyframe> indexOf(std::span<const uint8_t> bytes) {
    MemorySource source(bytes);
    return indexKeyframes(source);
}

ReadBack readFromKeyframe(std::span<const uint8_t> bytes, const KeyframePlace& place) {
    MemorySource source(bytes);
    Reader reader(source, place);
    return readWith(reader);
}

// What a reader started at `place` must give: what the whole read gives from the record
// `first` on, and the same ending, counted from the file's start.
void expectReadAsFromTheStart(std::span<const uint8_t> bytes, const KeyframePlace& place, const ReadBack& whole,
                              size_t first, const std::string& what) {
    const ReadBack back = readFromKeyframe(bytes, place);
    ASSERT_LE(first, whole.records.size()) << what;
    const std::vector<std::string> since(whole.records.begin() + static_cast<ptrdiff_t>(first), whole.records.end());
    EXPECT_EQ(back.records, since) << what;
    EXPECT_EQ(back.report.ending, whole.report.ending) << what << ": " << back.report.message;
    EXPECT_EQ(back.report.message, whole.report.message) << what;
    EXPECT_EQ(back.report.chunk, whole.report.chunk) << what;
    EXPECT_EQ(back.report.offset, whole.report.offset) << what;
}

// The keyframes of threeChunks(): chunks 0 and 2, segments 0 and 1.
std::vector<IndexedKeyframe> keyframesOf(const Written& file) {
    return {{{0, file.chunkStarts[0], 0, 0}, 5000, true}, {{2, file.chunkStarts[2], 2, 1}, 5010, true}};
}

bool sameKeyframe(const IndexedKeyframe& a, const IndexedKeyframe& b) {
    return a.place.chunk == b.place.chunk && a.place.offset == b.place.offset && a.place.sequence == b.place.sequence &&
           a.place.segment == b.place.segment && a.tickCount == b.tickCount && a.holdsState == b.holdsState;
}

TEST(RecordFormat, theIndexFindsEveryKeyframeAndAReaderStartedAtOneReadsOnAsFromTheStart) {
    const Written file = threeChunks();
    const std::vector<IndexedKeyframe> expected = keyframesOf(file);
    const std::vector<IndexedKeyframe> found = indexOf(file.bytes);
    ASSERT_EQ(found.size(), expected.size());
    const ReadBack whole = readAll(file.bytes);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(sameKeyframe(found[i], expected[i])) << "keyframe " << i << " in chunk " << found[i].place.chunk;
        expectReadAsFromTheStart(file.bytes, found[i].place, whole, file.recordsBefore[found[i].place.chunk],
                                 "from keyframe " + std::to_string(i));
    }
    const std::vector<uint8_t> empty;
    EXPECT_TRUE(indexOf(empty).empty());
}

// Whatever the damage, the index holds only keyframes of the whole file, every one before the
// damage among them; a reader started at one before the damage meets it as the whole read does.
TEST(RecordFormat, aDamagedFileIsIndexedUpToItsDamageAndReadFromAKeyframeMeetsItAsFromTheStart) {
    const Written file = threeChunks();
    const std::vector<IndexedKeyframe> intact = keyframesOf(file);
    for (const Damage& damage : damagedFiles(file)) {
        const std::vector<IndexedKeyframe> found = indexOf(damage.bytes);
        const ReadBack whole = readAll(damage.bytes);
        for (const IndexedKeyframe& keyframe : intact) {
            // A damage in the file header stops the reading at chunk 0, byte 0.
            const bool before = keyframe.place.chunk < damage.chunk && damage.offset > 0;
            if (!before) continue;
            const auto at =
                std::find_if(found.begin(), found.end(), [&](const IndexedKeyframe& k) { return sameKeyframe(k, keyframe); });
            EXPECT_NE(at, found.end()) << damage.what << ": keyframe in chunk " << keyframe.place.chunk;
            if (at == found.end()) continue;
            expectReadAsFromTheStart(damage.bytes, at->place, whole, file.recordsBefore[keyframe.place.chunk], damage.what);
        }
        for (const IndexedKeyframe& keyframe : found) {
            const auto same = [&](const IndexedKeyframe& k) { return sameKeyframe(k, keyframe); };
            EXPECT_TRUE(std::any_of(intact.begin(), intact.end(), same)) << damage.what << ": keyframe in chunk " << keyframe.place.chunk;
        }
    }
}

// The index passes over the payloads of records: a keyframe after a damaged one reads to the end.
TEST(RecordFormat, aKeyframeAfterDamagedRecordsReadsOnToTheEnd) {
    const Written file = threeChunks();
    const std::vector<uint8_t> damaged = flipAt(file.bytes, file.chunkStarts[1] + kChunkHeaderBytes + 1);
    ASSERT_EQ(readAll(damaged).report.ending, Ending::damaged);
    const std::vector<IndexedKeyframe> found = indexOf(damaged);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(sameKeyframe(found[1], keyframesOf(file)[1]));
    expectReadAsFromTheStart(damaged, found[1].place, readAll(file.bytes), file.recordsBefore[2], "past the damage");
}

// Bytes that cannot be read from another place than their start.
class UnseekableSource : public MemorySource {
public:
    using MemorySource::MemorySource;
    bool seek(uint64_t) override { return false; }
};

TEST(RecordFormat, aReaderStartedElsewhereThanAKeyframeOfTheFileSaysWhere) {
    const Written file = threeChunks();
    const KeyframePlace second = keyframesOf(file)[1].place;
    struct Case {
        const char* what;
        KeyframePlace place;
        Ending ending;
        std::string where;  // how the report's message starts
        std::string says;   // and what it says
    };
    const std::string at = chunkAt(second.chunk, second.offset);
    const std::string past = std::to_string(file.bytes.size() + 5);
    const Case cases[] = {
        {"another segment", {second.chunk, second.offset, second.sequence, second.segment + 1}, Ending::damaged,
         at + " is damaged: a malformed record", "a keyframe out of its segments' order"},
        {"another sequence number", {second.chunk, second.offset, second.sequence + 1, second.segment}, Ending::damaged,
         at + " is damaged: ", "its sequence number 2 does not follow 2"},
        {"past the file's end", {9, file.bytes.size() + 5, 9, 3}, Ending::cutShort,
         "the file ends after 9 whole chunks (byte " + past, "before the recording's end"},
    };
    for (const Case& c : cases) {
        const ReadBack back = readFromKeyframe(file.bytes, c.place);
        EXPECT_TRUE(back.records.empty()) << c.what << ": " << back.records.front();
        EXPECT_EQ(back.report.ending, c.ending) << c.what;
        EXPECT_EQ(back.report.message.rfind(c.where, 0), 0u) << c.what << ": " << back.report.message;
        EXPECT_NE(back.report.message.find(c.says), std::string::npos) << c.what << ": " << back.report.message;
    }
    UnseekableSource unseekable(file.bytes);
    Reader reader(unseekable, second);
    EXPECT_EQ(reader.report().ending, Ending::notARecording);
    EXPECT_EQ(reader.report().message, "the file cannot be read from " + at);
    UnseekableSource unindexed(file.bytes);
    EXPECT_TRUE(indexKeyframes(unindexed).empty());
}

}  // namespace
}  // namespace recording
