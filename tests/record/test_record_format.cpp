// The recording's files: what the writer writes, the reader gives back; an answer as before
// costs its question alone; a file cut short or damaged anywhere is reported where it ends or
// breaks; another drawl's file reads all the same; old segments are dropped and a reading
// starts at a keyframe; a write that fails stops the writing and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "record/chunk.h"
#include "record/reader.h"
#include "record/segment_files.h"
#include "record/writer.h"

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

void write(Writer& writer, const Record& record) {
    std::visit(Overloaded{
                   [&](const Keyframe& k) { writer.keyframe(k.tickCount, minuteOf(k.segment), k.state); },
                   [&](const HostCall& c) { writer.call(kGameFunctions[rowOf(c.hash)], c.arguments, c.answer); },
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

// Segments kept in memory, each with where its chunks start; it can be told to fail.
struct MemorySegments : ChunkSink {
    struct Segment {
        uint32_t number;
        CalendarTime startedAt;
        std::vector<uint8_t> bytes;
        std::vector<size_t> chunkStarts;
    };
    std::vector<Segment> segments;
    std::vector<uint32_t> dropped;
    int callsBeforeFailing = -1;  // -1: never fails
    int callsAfterFailing = 0;

    bool fails() {
        if (callsBeforeFailing < 0) return false;
        if (callsBeforeFailing == 0) return ++callsAfterFailing, true;
        --callsBeforeFailing;
        return false;
    }
    bool beginSegment(const SegmentStart& start, std::span<const uint8_t> header) override {
        if (fails()) return false;
        segments.push_back({start.segment, start.startedAt, {header.begin(), header.end()}, {}});
        return true;
    }
    bool write(std::span<const uint8_t> chunk) override {
        if (fails()) return false;
        segments.back().chunkStarts.push_back(segments.back().bytes.size());
        segments.back().bytes.insert(segments.back().bytes.end(), chunk.begin(), chunk.end());
        return true;
    }
    bool drop(uint32_t segment) override {
        if (fails()) return false;
        dropped.push_back(segment);
        return true;
    }
};

struct ReadBack {
    std::vector<std::string> records;
    ReadReport report;
    std::string versionNote;
};

ReadBack readFrom(ByteSource& source) {
    Reader reader(source);
    ReadBack back;
    Record record;
    while (reader.next(record)) back.records.push_back(describe(record));
    back.report = reader.report();
    back.versionNote = reader.versionNote();
    return back;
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

std::vector<uint8_t> writeOneSegment(const std::vector<Record>& records, WriterSettings settings = {}) {
    MemorySegments sink;
    Writer writer(sink, settings);
    for (const Record& record : records) write(writer, record);
    EXPECT_FALSE(writer.failed()) << writer.failure();
    EXPECT_EQ(sink.segments.size(), 1u);
    return sink.segments.empty() ? std::vector<uint8_t>() : sink.segments[0].bytes;
}

TEST(RecordFormat, everyRecordKindReadsBackAsWritten) {
    const Script script = everyKind();
    const ReadBack back = readAll(writeOneSegment(script.records));
    EXPECT_EQ(back.records, described(script.records));
    EXPECT_EQ(back.report.ending, Ending::finished) << back.report.message;
    EXPECT_EQ(back.versionNote, "");
}

// A reader of another build decodes calls by the shapes the file declares, not by its table.
TEST(RecordFormat, aFunctionsShapeTravelsWithItsCalls) {
    const std::vector<uint8_t> file = writeOneSegment(everyKind().records);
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

// A repeated answer costs at most two bytes beside its question's arguments.
TEST(RecordFormat, anAnswerAsBeforeCostsItsQuestionAlone) {
    struct Case {
        const char* what;
        std::function<void(Writer&)> ask;
        size_t argumentBytes;
    };
    const std::vector<int32_t> battle = [] {
        std::vector<int32_t> handles;
        for (int32_t h = 256; h < 256 + 160; ++h) handles.push_back(h * 3);
        return handles;
    }();
    const Argument combatArgs[] = {value(256), value(0)};
    const Argument weaponArgs[] = {value(256), to(Place::weaponSlot, 3), value(0), value(3), value(1)};
    const Argument coordsArgs[] = {value(700), value(1), value(1)};
    const Case cases[] = {
        {"the game timer", [](Writer& w) { w.call(kGameFunctions[rowNamed("GET_GAME_TIMER")], {}, {false, 1, {123456}}); }, 0},
        {"in combat", [&](Writer& w) { w.call(kGameFunctions[rowNamed("IS_PED_IN_COMBAT")], combatArgs, {false, 1, {1}}); }, 3},
        {"coordinates",
         [&](Writer& w) {
             w.call(kGameFunctions[rowNamed("GET_ENTITY_COORDS")], coordsArgs, {false, 3, {0x43C80000, 0xC3480000, 0x41A00000}});
         },
         4},
        {"a weapon cell", [&](Writer& w) { w.call(kGameFunctions[rowNamed("GET_CURRENT_PED_WEAPON")], weaponArgs, {false, 1, {0xA2719263}}); }, 6},
        {"a global", [](Writer& w) { w.globalRead({11170, false, 0x123456789}); }, 2},
        {"the ped list of a battle", [&](Writer& w) { w.pedList({1024, 160, battle}); }, 2},
        {"the tick count", [](Writer& w) { w.tickCount(0x80000000u); }, 0},
    };
    for (const Case& c : cases) {
        MemorySegments sink;
        Writer writer(sink);
        writer.keyframe(0, minuteOf(0), {});
        c.ask(writer);
        const uint64_t once = writer.recordBytes();
        c.ask(writer);
        EXPECT_LE(writer.recordBytes() - once, c.argumentBytes + 2) << c.what;
        EXPECT_FALSE(writer.failed()) << c.what << ": " << writer.failure();
    }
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

// Three ticks, a chunk each, after the keyframe's chunk.
Written threeChunks() {
    Script script;
    script.keyframe(0, 5000, "the state");
    std::vector<size_t> recordsBefore = {0, 1};
    for (uint32_t tick = 0; tick < 3; ++tick) {
        script.add(TickCount{5000 + 16 * tick})
            .call("IS_PED_IN_COMBAT", {value(256), value(0)}, {tick % 2})
            .call("GET_HASH_KEY", {text("REL_GANG_DUTCHS")}, {0x3D714F12})
            .peds(1024, 2, {256, 512});
        if (tick == 2) script.add(RecordingEnd{EndReason::unloaded});
        recordsBefore.push_back(script.records.size());
    }
    MemorySegments sink;
    Writer writer(sink);
    size_t written = 0;
    for (size_t chunk = 1; chunk < recordsBefore.size(); ++chunk) {
        for (; written < recordsBefore[chunk]; ++written) write(writer, script.records[written]);
        writer.closeChunk();
    }
    EXPECT_FALSE(writer.failed());
    return {sink.segments[0].bytes, sink.segments[0].chunkStarts, recordsBefore};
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
        {"an answer as before never given", with({tag(Tag::callAsBefore), 0, 0x80, 0x02, 0}), "not asked before"},
        {"a call of an undeclared function", {tag(Tag::call), 3, 1, 0, 0}, "not declared"},
        {"a number of eleven bytes", {tag(Tag::wait), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "longer than 64 bits"},
        {"a text past its chunk", {tag(Tag::speech), 1, 3, 40, 'a'}, "past the end"},
        {"a text too long", {tag(Tag::speech), 1, 3, 0x80, 0x02}, "longer than any"},
        {"a call cut at the chunk's end", with({tag(Tag::call), 0}), "past the end"},
        {"a place the plug-in has not", {tag(Tag::speech), 1, 7}, "no place"},
        {"records after the end", {tag(Tag::end), 0, tag(Tag::tickEnd)}, "after the recording's end"},
        {"a ped list as before never listed", {tag(Tag::pedsAsBefore), 0x80, 0x10}, "not asked before"},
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

TEST(RecordFormat, aKeyframeWithoutItsSegmentIsRefused) {
    std::vector<uint8_t> file = encodeFileHeader({kFormatVersion, buildDrawlVersion(), minuteOf(0), 0});
    const size_t keyframeAt = file.size();
    ASSERT_TRUE(encodeChunk(ChunkKind::keyframe, 0, {}, file));
    const ReadBack back = readAll(file);
    EXPECT_EQ(back.report.ending, Ending::damaged) << back.report.message;
    EXPECT_NE(back.report.message.find(chunkAt(0, keyframeAt) + " is damaged"), std::string::npos) << back.report.message;
    EXPECT_TRUE(back.records.empty());
}

TEST(RecordFormat, aFileOfAnotherDrawlSaysBothVersionsAndReadsAllTheSame) {
    const Script script = everyKind();
    const ReadBack back = readAll(writeOneSegment(script.records, {kKeptWindowMs, "0.9.1"}));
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

// --- The window

TEST(RecordFormat, segmentsOlderThanTheWindowAreDroppedAndEachReadsFromItsKeyframe) {
    MemorySegments sink;
    Writer writer(sink, {2500, {}});
    const Argument combatArgs[] = {value(256), value(0)};
    for (uint32_t segment = 0; segment < 6; ++segment) {
        const std::string state = "state " + std::to_string(segment);
        writer.keyframe(1000 * segment, minuteOf(segment), {reinterpret_cast<const uint8_t*>(state.data()), state.size()});
        writer.call(kGameFunctions[rowNamed("IS_PED_IN_COMBAT")], combatArgs, {false, 1, {1}});
        writer.tickCount(1000 * segment + 500);
    }
    writer.finish();
    ASSERT_FALSE(writer.failed()) << writer.failure();
    // At 4000 ms segment 0's successor began 3000 ms before: at least 2500 ms stay behind.
    EXPECT_EQ(sink.dropped, (std::vector<uint32_t>{0, 1}));
    for (const MemorySegments::Segment& segment : sink.segments) {
        const ReadBack back = readAll(segment.bytes);
        const bool last = segment.number == sink.segments.back().number;
        const std::string n = std::to_string(segment.number);
        const std::vector<std::string> expected = {
            "keyframe " + n + " at " + std::to_string(1000 * segment.number) + ": state " + n,
            describe(Script().call("IS_PED_IN_COMBAT", {value(256), value(0)}, {1}).records[0]),
            "tick count " + std::to_string(1000 * segment.number + 500),
            last ? "end 0" : "end 1",
        };
        EXPECT_EQ(back.records, expected) << "segment " << n;
        EXPECT_EQ(back.report.ending, last ? Ending::finished : Ending::continues) << back.report.message;
    }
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
        {"a segment that cannot start", 0, [](Writer&) {}, "could not be started"},
        {"a chunk that cannot be written", 1, [](Writer&) {}, "could not be written"},
        {"a segment that cannot be dropped", 8,
         [](Writer& w) {
             w.keyframe(5000, minuteOf(1), {});
             w.keyframe(9000, minuteOf(2), {});
         },
         "could not be dropped"},
        {"a text too long", -1, [&](Writer& w) { w.call(kGameFunctions[rowNamed("GET_HASH_KEY")], tooLong, {false, 1, {}}); }, "cannot hold"},
        {"other arguments than the row", -1, [&](Writer& w) { w.call(kGameFunctions[rowNamed("GET_GAME_TIMER")], combatArgs, {false, 1, {}}); }, "other arguments"},
        {"a function of no row", -1, [&](Writer& w) { w.call(stranger, {}, {false, 1, {}}); }, "outside the table"},
    };
    for (const Case& c : cases) {
        MemorySegments sink;
        sink.callsBeforeFailing = c.sinkCallsBeforeFailing;
        Writer writer(sink, {1000, {}});
        writer.keyframe(0, minuteOf(0), {});
        c.write(writer);
        writer.tickCount(1);
        writer.closeChunk();
        writer.keyframe(20000, minuteOf(3), {});
        writer.finish();
        EXPECT_TRUE(writer.failed()) << c.what;
        EXPECT_NE(writer.failure().find(c.says), std::string::npos) << c.what << ": " << writer.failure();
        EXPECT_LE(sink.callsAfterFailing, 1) << c.what;
        if (c.sinkCallsBeforeFailing < 0) {
            EXPECT_EQ(sink.segments.size(), 1u) << c.what;
        }
    }
}

TEST(RecordFormat, aRecordBeforeTheFirstKeyframeStopsTheWriting) {
    MemorySegments sink;
    Writer writer(sink);
    writer.tickCount(5);
    writer.keyframe(5, minuteOf(0), {});
    EXPECT_TRUE(writer.failed());
    EXPECT_NE(writer.failure().find("before the first keyframe"), std::string::npos);
    EXPECT_TRUE(sink.segments.empty());
}

// --- Files

struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("drawl-record-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

ReadBack readFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    FileSource source(file);
    const ReadBack back = readFrom(source);
    std::fclose(file);
    return back;
}

TEST(RecordFormat, segmentFilesAreNamedForTheirStartAndDroppedFromTheFolder) {
    const Folder folder;
    SegmentFiles files(folder.path.string());
    Writer writer(files, {1000, {}});
    for (uint32_t segment = 0; segment < 3; ++segment) {
        writer.keyframe(1000 * segment, {2026, 12, 26, 3, static_cast<uint8_t>(10 + segment), 5}, {});
        writer.tickCount(1000 * segment + 1);
    }
    writer.keyframe(2500, {2026, 12, 26, 3, 12, 5}, {});  // within the same second as the last
    writer.finish();
    ASSERT_FALSE(writer.failed()) << writer.failure();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"drawl-20261226-031105.drawlrec", "drawl-20261226-031205-3.drawlrec",
                                              "drawl-20261226-031205.drawlrec"}));
    EXPECT_EQ(readFile((folder.path / names[0]).string()).report.ending, Ending::continues);
    EXPECT_EQ(readFile((folder.path / names[1]).string()).report.ending, Ending::finished);
    EXPECT_EQ(readFile((folder.path / names[2]).string()).records,
              (std::vector<std::string>{"keyframe 2 at 2000: ", "tick count 2001", "end 1"}));
}

TEST(RecordFormat, twoRecordingsBegunInOneSecondKeepTheirOwnFiles) {
    const Folder folder;
    SegmentFiles firstFiles(folder.path.string());
    SegmentFiles secondFiles(folder.path.string());
    Writer first(firstFiles);
    Writer second(secondFiles);
    first.keyframe(0, minuteOf(0), {});
    second.keyframe(0, minuteOf(0), {});
    first.tickCount(16);
    second.tickCount(32);
    first.finish();
    second.finish();
    ASSERT_EQ(firstFiles.files().size(), 1u);
    ASSERT_EQ(secondFiles.files().size(), 1u);
    EXPECT_NE(firstFiles.files()[0].path, secondFiles.files()[0].path);
    EXPECT_EQ(readFile(firstFiles.files()[0].path).records,
              (std::vector<std::string>{"keyframe 0 at 0: ", "tick count 16", "end 0"}));
    EXPECT_EQ(readFile(secondFiles.files()[0].path).records,
              (std::vector<std::string>{"keyframe 0 at 0: ", "tick count 32", "end 0"}));
}

TEST(RecordFormat, anUnwritableFolderStopsTheWriting) {
    SegmentFiles files("/nonexistent/drawl-record-folder");
    Writer writer(files);
    writer.keyframe(0, minuteOf(0), {});
    writer.tickCount(16);
    writer.finish();
    EXPECT_TRUE(writer.failed());
    EXPECT_TRUE(files.files().empty());
}

}  // namespace
}  // namespace recording
