/*
 * Turns what the plug-in saw into compact records and gathers them in chunks for the sink. A
 * record is built in record_, then copied to chunk_, which is handed over when the next record
 * would not fit, at a keyframe, or when the caller asks. Each keyframe opens a segment and clears
 * what was remembered, so function ids and differences never lean on an earlier segment. The first
 * failure ends the writing for good, and later calls do nothing.
 */
#include "record/writer.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "record/bytes.h"
#include "record/chunk.h"

namespace recording {

namespace {

// functionIdOf() gives each row at most one id a segment, so the table's size bounds the ids.
static_assert(kGameFunctionCount <= kMostFunctions);

// Room for a ped list, at five bytes a ped and sixteen for what goes before; it is only reserved,
// so a longer record still fits by growing the vector.
constexpr size_t kLongestRecord = 16 + kMostPeds * 5;

// The low three bits hold the place and the rest the index: index 5 with place 2 gives 5 * 8 + 2 =
// 42.
uint64_t placeCode(const PointerPlace& to) { return (static_cast<uint64_t>(to.index) << 3) | static_cast<uint8_t>(to.place); }

bool placeFits(const PointerPlace& to) { return static_cast<uint8_t>(to.place) < kPlaceCount; }

}  // namespace

Writer::Writer(ChunkSink& sink, WriterSettings settings) : sink_(sink), settings_(settings) {
    if (settings_.drawlVersion.empty()) settings_.drawlVersion = buildDrawlVersion();
    record_.reserve(kLongestRecord);
    chunk_.reserve(kMostChunkPlainBytes);
}

void Writer::stop(std::string why) {
    // The first reason is kept, since later ones may only follow from it. It must not be empty:
    // failed() goes by the text.
    if (failure_.empty()) failure_ = std::move(why);
}

bool Writer::accepting() {
    // A record after finish() is dropped quietly; only one that comes too early counts as a
    // failure.
    if (failed() || state_ == State::finished) return false;
    if (state_ == State::writing) return true;
    stop("a record came before the first keyframe");
    return false;
}

void Writer::emitChunk(const ChunkInfo& chunk) {
    const bool taken = sink_.put(chunk, chunk_);
    // The sink may have swapped in other storage, so whatever came back is emptied before the next
    // record goes in.
    chunk_.clear();
    ++sequence_;
    if (!taken) stop("a chunk could not be written");
}

void Writer::closeChunk() {
    if (failed() || state_ != State::writing || chunk_.empty()) return;
    emitChunk({ChunkKind::records, sequence_, segment_});
}

void Writer::appendRecord() {
    if (failed()) return;
    // Records are never split between chunks: one that would overflow this chunk goes whole into
    // the next.
    if (chunk_.size() + record_.size() > kMostChunkPlainBytes) closeChunk();
    chunk_.insert(chunk_.end(), record_.begin(), record_.end());
    recordBytes_ += record_.size();
}

void Writer::startRecord(Tag tag) {
    record_.clear();
    record_.push_back(static_cast<uint8_t>(tag));
}

void Writer::forgetSegmentMemory() {
    // The array starts as zeros, which would read as id 0 already declared; the first keyframe
    // sets the -1 that functionIdOf() looks for.
    functionIds_.fill(-1);
    declaredFunctions_ = 0;
    memory_.forget();
}

void Writer::keyframe(uint32_t tickCount, const CalendarTime& now, std::span<const uint8_t> state) {
    if (failed() || state_ == State::finished) return;
    // Two 32-bit varints of at most five bytes each share the chunk with the state.
    if (state.size() + 2 * 5 > kMostChunkPlainBytes) return stop("the plug-in's state is larger than a chunk may hold");
    if (state_ == State::waiting) {
        if (!sink_.start({std::string(settings_.drawlVersion), now})) return stop("the recording's file could not be started");
        state_ = State::writing;
    } else {
        // The open records belong to the old segment, so they must leave before segment_ moves on.
        // This also leaves chunk_ empty for the keyframe's payload.
        closeChunk();
        if (failed()) return;
        ++segment_;
    }
    forgetSegmentMemory();
    ByteWriter out(chunk_);
    out.varint(segment_);
    out.varint(tickCount);
    out.bytes(state);
    emitChunk({ChunkKind::keyframe, sequence_, segment_, tickCount});
}

void Writer::finish() {
    if (failed() || state_ != State::writing) return;
    startRecord(Tag::end);
    record_.push_back(static_cast<uint8_t>(EndReason::unloaded));
    appendRecord();
    closeChunk();
    state_ = State::finished;
}

// A function's first call in a segment puts a record of its shape before the call itself. That
// record is built in record_ too, so the id must be fetched before the call's own record is
// started.
uint8_t Writer::functionIdOf(size_t row) {
    if (functionIds_[row] >= 0) return static_cast<uint8_t>(functionIds_[row]);
    const FunctionShape& shape = kShapes[row];
    startRecord(Tag::function);
    ByteWriter out(record_);
    out.fixed(shape.hash, 8);
    out.byte(shape.parameterCount);
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        // The kind sits in the low four bits and the cells written in the high four: kind 1 with 2
        // cells gives 0x21.
        out.byte(static_cast<uint8_t>(static_cast<uint8_t>(shape.kinds[i]) | shape.cellsWritten[i] << 4));
    }
    out.byte(shape.resultCells);
    appendRecord();
    functionIds_[row] = declaredFunctions_;
    return declaredFunctions_++;
}

void Writer::writeCell(size_t cell) {
    CallPredictor& calls = memory_.calls;
    const uint64_t guessed = calls.guess(cell);
    // The subtraction wraps, so a cell of 5 guessed as 7 is written as -2, and adding that to the
    // same guess gives 5 again.
    ByteWriter(record_).signedVarint(static_cast<int64_t>(calls.cells()[cell] - guessed));
    calls.learn(cell, guessed);
}

// The call's cells, in order: false when an argument is one the format cannot hold.
bool Writer::fillCells(const FunctionShape& shape, std::span<const Argument> arguments, const Answer& answer) {
    // Value and place arguments take one cell each, in order; then come the missing-result flag
    // and the answer's cells. Text takes no cell, as writeCells() puts it straight into the
    // record.
    const std::span<uint64_t> cells = memory_.calls.cells();
    size_t cell = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (shape.kinds[i] == ArgKind::value) cells[cell++] = arguments[i].value;
        if (shape.kinds[i] == ArgKind::text && arguments[i].text.size() > kLongestText) return false;
        if (shape.kinds[i] == ArgKind::place) {
            if (!placeFits(arguments[i].to)) return false;
            cells[cell++] = placeCode(arguments[i].to);
        }
    }
    cells[cell++] = answer.resultMissing ? 1 : 0;
    // A result the host did not hand back is written as zeros, whatever the cells held.
    for (size_t i = 0; i < answer.count; ++i) cells[cell++] = answer.resultMissing && i < shape.resultCells ? 0 : answer.cells[i];
    return true;
}

// Must walk the cells as fillCells() laid them out: for a value, a text and a place it writes cell
// 0, the text, cell 1, then the flag in cell 2 and the answer.
void Writer::writeCells(const FunctionShape& shape, std::span<const Argument> arguments) {
    size_t cell = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (shape.kinds[i] == ArgKind::text) ByteWriter(record_).text(arguments[i].text);
        else writeCell(cell++);
    }
    for (; cell < memory_.calls.cells().size(); ++cell) writeCell(cell);
}

void Writer::call(const GameFunction& function, std::span<const Argument> arguments, const Answer& answer) {
    if (!accepting()) return;
    // std::less orders even pointers into different arrays, which the plain operator does not
    // promise; the subtraction below is valid only for a pointer inside the table.
    const std::less<const GameFunction*> before;
    if (before(&function, kGameFunctions) || !before(&function, kGameFunctions + kGameFunctionCount)) {
        return stop("a call of a function outside the table of game functions");
    }
    const auto row = static_cast<size_t>(&function - kGameFunctions);
    const FunctionShape& shape = kShapes[row];
    if (arguments.size() != shape.parameterCount || answer.count != answerCellsOf(shape)) {
        return stop(std::string("a call of ") + function.name + " with other arguments or answer cells than its row");
    }
    const uint8_t id = functionIdOf(row);
    memory_.calls.begin(id, shape);
    if (!fillCells(shape, arguments, answer)) return stop(std::string("an argument of ") + function.name + " the format cannot hold");
    // Texts are not among the cells, so matching cells would not show that a text stayed the same;
    // such calls are always written in full.
    const bool asLastTime = !hasText(shape) && memory_.calls.asLastTime();
    startRecord(asLastTime ? Tag::callAsLastTime : Tag::call);
    ByteWriter(record_).varint(id);
    if (!asLastTime) writeCells(shape, arguments);
    memory_.calls.end();
    appendRecord();
}

void Writer::globalRead(const GlobalRead& global) {
    if (!accepting()) return;
    startRecord(Tag::global);
    ByteWriter out(record_);
    out.signedVarint(global.index);
    out.byte(global.missing ? 0 : 1);
    out.varint(global.missing ? 0 : global.value);
    appendRecord();
}

void Writer::pedList(const PedList& peds) {
    if (!accepting()) return;
    if (peds.handles.size() > kMostPeds) return stop("a ped list longer than the format holds");
    const bool repeated = peds.capacity == memory_.lastPedCapacity && peds.count == memory_.lastPedCount &&
                          std::equal(peds.handles.begin(), peds.handles.end(), memory_.lastPeds.begin(), memory_.lastPeds.end());
    startRecord(repeated ? Tag::pedsAsBefore : Tag::peds);
    ByteWriter out(record_);
    out.signedVarint(peds.capacity);
    if (!repeated) {
        out.signedVarint(peds.count);
        out.varint(peds.handles.size());
        int32_t previous = 0;
        for (int32_t handle : peds.handles) {
            // Each handle is written as its difference from the one before: 100, 103, 101 become
            // 100, 3, -2. In 64 bits the difference of two handles cannot overflow.
            out.signedVarint(static_cast<int64_t>(handle) - previous);
            previous = handle;
        }
        memory_.lastPedCapacity = peds.capacity;
        memory_.lastPedCount = peds.count;
        memory_.lastPeds.assign(peds.handles.begin(), peds.handles.end());
    }
    appendRecord();
}

void Writer::tickCount(uint32_t value) {
    if (!accepting()) return;
    startRecord(Tag::tickCount);
    // The unsigned difference stays small when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32. A
    // step back comes out negative.
    ByteWriter(record_).signedVarint(static_cast<int32_t>(value - memory_.lastTickCount));
    memory_.lastTickCount = value;
    appendRecord();
}

void Writer::rand(int32_t value) {
    if (!accepting()) return;
    startRecord(Tag::rand);
    ByteWriter(record_).signedVarint(value);
    appendRecord();
}

void Writer::scriptWait(uint32_t milliseconds) {
    if (!accepting()) return;
    startRecord(Tag::wait);
    ByteWriter(record_).varint(milliseconds);
    appendRecord();
}

void Writer::speech(const SpeechRecord& speech) {
    if (!accepting()) return;
    if (speech.line.size() > kLongestText || speech.voice.size() > kLongestText || !placeFits(speech.record)) {
        return stop("a speech request the format cannot hold");
    }
    startRecord(Tag::speech);
    ByteWriter out(record_);
    out.varint(speech.speaker);
    out.varint(placeCode(speech.record));
    out.text(speech.line);
    out.text(speech.voice);
    for (uint64_t constant : speech.constants) out.varint(constant);
    appendRecord();
}

void Writer::tickEnd() {
    if (!accepting()) return;
    memory_.calls.tickEnded();
    startRecord(Tag::tickEnd);
    appendRecord();
}

}  // namespace recording
