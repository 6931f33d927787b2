#include "record/writer.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "record/bytes.h"
#include "record/chunk.h"

namespace recording {

namespace {

static_assert(kGameFunctionCount <= kMostFunctions);

constexpr size_t kLongestRecord = 16 + kMostPeds * 5;

uint64_t placeCode(const PointerPlace& to) { return (static_cast<uint64_t>(to.index) << 3) | static_cast<uint8_t>(to.place); }

bool placeFits(const PointerPlace& to) { return static_cast<uint8_t>(to.place) < kPlaceCount; }

}  // namespace

Writer::Writer(ChunkSink& sink, WriterSettings settings) : sink_(sink), settings_(settings) {
    if (settings_.drawlVersion.empty()) settings_.drawlVersion = buildDrawlVersion();
    record_.reserve(kLongestRecord);
    question_.reserve(kLongestRecord);
    chunk_.reserve(kMostChunkPlainBytes);
}

void Writer::stop(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
}

bool Writer::accepting() {
    if (failed() || state_ == State::finished) return false;
    if (state_ == State::writing) return true;
    stop("a record came before the first keyframe");
    return false;
}

void Writer::emitChunk(const ChunkInfo& chunk) {
    const bool taken = sink_.put(chunk, chunk_);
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
    if (chunk_.size() + record_.size() > kMostChunkPlainBytes) closeChunk();
    chunk_.insert(chunk_.end(), record_.begin(), record_.end());
    recordBytes_ += record_.size();
}

void Writer::startRecord(Tag tag) {
    record_.clear();
    record_.push_back(static_cast<uint8_t>(tag));
}

void Writer::forgetSegmentMemory() {
    functionIds_.fill(-1);
    declaredFunctions_ = 0;
    memory_.forget();
}

void Writer::keyframe(uint32_t tickCount, const CalendarTime& now, std::span<const uint8_t> state) {
    if (failed() || state_ == State::finished) return;
    if (state.size() + 2 * 5 > kMostChunkPlainBytes) return stop("the plug-in's state is larger than a chunk may hold");
    if (state_ == State::waiting) {
        if (!sink_.start({std::string(settings_.drawlVersion), now})) return stop("the recording's file could not be started");
        state_ = State::writing;
    } else {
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

uint8_t Writer::functionIdOf(size_t row) {
    if (functionIds_[row] >= 0) return static_cast<uint8_t>(functionIds_[row]);
    const FunctionShape& shape = kShapes[row];
    startRecord(Tag::function);
    ByteWriter out(record_);
    out.fixed(shape.hash, 8);
    out.byte(shape.parameterCount);
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        out.byte(static_cast<uint8_t>(static_cast<uint8_t>(shape.kinds[i]) | shape.cellsWritten[i] << 4));
    }
    out.byte(shape.resultCells);
    appendRecord();
    functionIds_[row] = declaredFunctions_;
    return declaredFunctions_++;
}

bool Writer::writeArgument(ArgKind kind, const Argument& argument) {
    ByteWriter out(question_);
    if (kind == ArgKind::value) out.varint(argument.value);
    if (kind == ArgKind::text) {
        if (argument.text.size() > kLongestText) return false;
        out.text(argument.text);
    }
    if (kind == ArgKind::place) {
        if (!placeFits(argument.to)) return false;
        out.varint(placeCode(argument.to));
    }
    return true;
}

void Writer::writeAnswer(const Answer& answer, size_t resultCells) {
    ByteWriter out(record_);
    out.byte(answer.resultMissing ? 0 : 1);
    for (size_t i = answer.resultMissing ? resultCells : 0; i < answer.count; ++i) out.varint(answer.cells[i]);
}

// The record of a question and its answer: the question's bytes after `asBefore` when the
// answer is the one kept for it, else after `fresh` and followed by the answer.
void Writer::writeAnswered(Tag fresh, Tag asBefore, const Answer& given, size_t resultCells) {
    Answer answer = given;
    if (answer.resultMissing) std::fill(answer.cells.begin(), answer.cells.begin() + resultCells, 0);
    const KeptAnswers::Lookup lookup = memory_.kept.look(question_);
    const Answer* kept = memory_.kept.answerOf(lookup);
    const bool repeated = kept && sameAnswer(*kept, answer);
    startRecord(repeated ? asBefore : fresh);
    record_.insert(record_.end(), question_.begin() + 1, question_.end());
    if (!repeated) {
        writeAnswer(answer, resultCells);
        memory_.kept.keep(lookup, question_, answer);
    }
    appendRecord();
}

void Writer::startQuestion(Tag family) {
    question_.clear();
    question_.push_back(static_cast<uint8_t>(family));
}

void Writer::call(const GameFunction& function, std::span<const Argument> arguments, const Answer& answer) {
    if (!accepting()) return;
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
    startQuestion(Tag::call);
    ByteWriter(question_).varint(id);
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!writeArgument(shape.kinds[i], arguments[i])) {
            return stop(std::string("an argument of ") + function.name + " the format cannot hold");
        }
    }
    writeAnswered(Tag::call, Tag::callAsBefore, answer, shape.resultCells);
}

void Writer::globalRead(const GlobalRead& global) {
    if (!accepting()) return;
    startQuestion(Tag::global);
    ByteWriter(question_).signedVarint(global.index);
    Answer answer{global.missing, 1, {}};
    answer.cells[0] = global.value;
    writeAnswered(Tag::global, Tag::globalAsBefore, answer, 1);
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
    startRecord(Tag::tickEnd);
    appendRecord();
}

}  // namespace recording
