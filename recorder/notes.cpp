/*
 * Packs readings into a fixed-size byte buffer and, on the other side, replays such a buffer as
 * calls on a recording::Writer. Each NoteWriter method first asks room() for at least the bytes
 * its note can take, then puts the kind and the fields. handOver() passes the buffer on only
 * between notes, so each buffer can be read on its own by readNotes(). No note carries its length,
 * so both sides must agree on field order and width. A failure on the writing side is permanent.
 */
#include "recorder/notes.h"

#include <algorithm>
#include <array>

namespace recorder {

namespace {

using recording::ArgKind;
using recording::kLongestText;
using recording::kMostPeds;

// Starts at 1, so the zero that a failed take() returns matches no kind. The one-byte underlying
// type is what put() copies and readNote() takes back.
enum class Note : uint8_t { keyframe = 1, call, peds, global, tickCount, rand, wait, speech, tickEnd, closeChunk, finish };

// A text longer than the format holds is noted a byte longer than that, so that the writer
// refuses it as it would the whole text.
constexpr size_t kLongestNotedText = kLongestText + 1;
constexpr size_t kTextNote = sizeof(uint16_t) + kLongestNotedText;
constexpr size_t kPlaceNote = sizeof(uint8_t) + sizeof(uint32_t);
// Counts each parameter as a full text and each answer cell as present, so room() needs no look at
// the actual arguments.
constexpr size_t kLongestCallNote = 1 + sizeof(uint16_t) + 1 + recording::kMostParameters * kTextNote +
                                    recording::kMostAnswerCells * sizeof(uint64_t);
constexpr size_t kLongestSpeechNote = 1 + sizeof(uint64_t) + kPlaceNote + 2 * kTextNote + 6 * sizeof(uint64_t);
constexpr size_t kLongestPedsNote = 1 + 3 * sizeof(int32_t) + kMostPeds * sizeof(int32_t);
// The 7 is a two-byte year and five one-byte parts, which makes the head 1 + 4 + 7 + 4 = 16 bytes.
// A state can thus have at most 524288 - 16 = 524272 bytes.
constexpr size_t kKeyframeNoteHead = 1 + sizeof(uint32_t) + 7 + sizeof(uint32_t);
// A buffer is handed over once the longest note might not fit.
constexpr size_t kLongestNote = std::max({kLongestCallNote, kLongestSpeechNote, kLongestPedsNote});
static_assert(kLongestNote * 4 < kNoteBufferBytes);

// Reads notes in place, refusing any that run past the buffer's end.
class NoteReader {
public:
    explicit NoteReader(std::span<const uint8_t> notes) : notes_(notes) {}
    bool atEnd() const { return at_ == notes_.size(); }
    bool whole() const { return whole_; }

    // Gives a zero value, and stays where it is, once a read has failed. The bytes are copied out
    // because fields follow one another without padding and may be misaligned for T.
    template <typename T>
    T take() {
        T value{};
        if (!has(sizeof value)) return value;
        std::memcpy(&value, notes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::span<const uint8_t> bytes(size_t count) {
        if (!has(count)) return {};
        const std::span<const uint8_t> taken = notes_.subspan(at_, count);
        at_ += count;
        return taken;
    }
    std::string_view text() {
        const std::span<const uint8_t> taken = bytes(take<uint16_t>());
        return {reinterpret_cast<const char*>(taken.data()), taken.size()};
    }
    recording::PointerPlace place() {
        const auto place = static_cast<recording::Place>(take<uint8_t>());
        return {place, take<uint32_t>()};
    }

private:
    // A failure sticks: later reads fail too, even ones that would fit, so a caller can take a
    // note's fields and check whole() once. at_ never passes the end, so the subtraction cannot
    // wrap.
    bool has(size_t count) {
        whole_ = whole_ && notes_.size() - at_ >= count;
        return whole_;
    }
    std::span<const uint8_t> notes_;
    size_t at_ = 0;
    bool whole_ = true;
};

// The row's shape says which fields follow, so the row is checked before it indexes kShapes. A
// cut-off note still returns true here; readNote() turns it into a failure through whole().
bool readCall(NoteReader& in, recording::Writer& writer) {
    const size_t row = in.take<uint16_t>();
    if (row >= kGameFunctionCount) return false;
    const recording::FunctionShape& shape = recording::kShapes[row];
    std::array<recording::Argument, recording::kMostParameters> arguments{};
    recording::Answer answer;
    answer.resultMissing = in.take<uint8_t>() != 0;
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        if (shape.kinds[i] == ArgKind::value) arguments[i].value = in.take<uint64_t>();
        if (shape.kinds[i] == ArgKind::text) arguments[i].text = in.text();
        if (shape.kinds[i] == ArgKind::place) arguments[i].to = in.place();
    }
    // The count is not in the note: NoteWriter::call() must have been given exactly this many
    // cells, or the next note would be read from the wrong byte.
    answer.count = static_cast<uint8_t>(recording::answerCellsOf(shape));
    for (size_t i = 0; i < answer.count; ++i) answer.cells[i] = in.take<uint64_t>();
    if (in.whole()) writer.call(kGameFunctions[row], std::span(arguments).first(shape.parameterCount), answer);
    return true;
}

// `count` is noted as reported, while `handles` says how many follow. notePeds() clamps the
// latter, so capacity 16 and count 20 give 16 handles. The limit check keeps the copy inside
// `read`.
bool readPeds(NoteReader& in, recording::Writer& writer) {
    const auto capacity = in.take<int32_t>();
    const auto count = in.take<int32_t>();
    const auto handles = in.take<uint32_t>();
    if (handles > kMostPeds) return false;
    const std::span<const uint8_t> bytes = in.bytes(handles * sizeof(int32_t));
    std::array<int32_t, kMostPeds> read{};
    if (!bytes.empty()) std::memcpy(read.data(), bytes.data(), bytes.size());
    if (in.whole()) writer.pedList({capacity, count, std::span(read).first(bytes.size() / sizeof(int32_t))});
    return true;
}

void readSpeech(NoteReader& in, recording::Writer& writer) {
    recording::SpeechRecord speech;
    speech.speaker = in.take<uint64_t>();
    speech.record = in.place();
    speech.line = in.text();
    speech.voice = in.text();
    for (uint64_t& constant : speech.constants) constant = in.take<uint64_t>();
    if (in.whole()) writer.speech(speech);
}

void readKeyframe(NoteReader& in, recording::Writer& writer) {
    const auto tickCount = in.take<uint32_t>();
    recording::CalendarTime now;
    now.year = in.take<uint16_t>();
    for (uint8_t* part : {&now.month, &now.day, &now.hour, &now.minute, &now.second}) *part = in.take<uint8_t>();
    const std::span<const uint8_t> state = in.bytes(in.take<uint32_t>());
    if (in.whole()) writer.keyframe(tickCount, now, state);
}

bool readNote(NoteReader& in, recording::Writer& writer) {
    switch (static_cast<Note>(in.take<uint8_t>())) {
        case Note::keyframe: readKeyframe(in, writer); break;
        case Note::call:
            if (!readCall(in, writer)) return false;
            break;
        case Note::peds:
            if (!readPeds(in, writer)) return false;
            break;
        case Note::global: {
            const auto index = in.take<int32_t>();
            const bool missing = in.take<uint8_t>() != 0;
            const auto value = in.take<uint64_t>();
            if (in.whole()) writer.globalRead({index, missing, value});
            break;
        }
        case Note::tickCount: writer.tickCount(in.take<uint32_t>()); break;
        case Note::rand: writer.rand(in.take<int32_t>()); break;
        case Note::wait: writer.scriptWait(in.take<uint32_t>()); break;
        case Note::speech: readSpeech(in, writer); break;
        case Note::tickEnd: writer.tickEnd(); break;
        case Note::closeChunk: writer.closeChunk(); break;
        case Note::finish: writer.finish(); break;
        default: return false;
    }
    return in.whole();
}

}  // namespace

NoteWriter::NoteWriter(NoteSink& sink) : sink_(sink), buffer_(kNoteBufferBytes) {}

// An empty buffer is not handed on. After a refusal the sink is not asked again, and what was
// noted is dropped.
void NoteWriter::handOver() {
    if (!failed_ && used_ > 0 && !sink_.hand(buffer_, used_)) failed_ = true;
    used_ = 0;
}

// An empty buffer is the most a hand-over can offer, so `bytes` must not exceed the buffer's size.
// keyframe() checks that itself, because its state can have any size.
bool NoteWriter::room(size_t bytes) {
    if (used_ + bytes > buffer_.size()) handOver();
    return !failed_;
}

void NoteWriter::putText(std::string_view text) {
    const size_t length = std::min(text.size(), kLongestNotedText);
    put(static_cast<uint16_t>(length));
    putBytes(text.data(), length);
}

// An empty text, list or state may have no storage at all.
void NoteWriter::putBytes(const void* bytes, size_t count) {
    if (count == 0) return;
    std::memcpy(buffer_.data() + used_, bytes, count);
    used_ += count;
}

void NoteWriter::putPlace(const recording::PointerPlace& to) {
    put(static_cast<uint8_t>(to.place));
    put(to.index);
}

void NoteWriter::keyframe(uint32_t tickCount, const recording::CalendarTime& now, std::span<const uint8_t> state) {
    // Set before room(), whose hand-over then skips the sink: a state too large ends the noting,
    // and notes still waiting in the buffer are dropped.
    if (kKeyframeNoteHead + state.size() > buffer_.size()) failed_ = true;
    if (!room(kKeyframeNoteHead + state.size())) return;
    put(Note::keyframe);
    put(tickCount);
    put(now.year);
    for (uint8_t part : {now.month, now.day, now.hour, now.minute, now.second}) put(part);
    put(static_cast<uint32_t>(state.size()));
    putBytes(state.data(), state.size());
    handOver();
}

// `row` must be below kGameFunctionCount, and `arguments` must hold at least the shape's
// parameterCount entries. The fields go in the order readCall() takes them.
void NoteWriter::call(size_t row, std::span<const recording::Argument> arguments, const recording::Answer& answer) {
    if (!room(kLongestCallNote)) return;
    const recording::FunctionShape& shape = recording::kShapes[row];
    put(Note::call);
    put(static_cast<uint16_t>(row));
    put(static_cast<uint8_t>(answer.resultMissing));
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        if (shape.kinds[i] == ArgKind::value) put(arguments[i].value);
        if (shape.kinds[i] == ArgKind::text) putText(arguments[i].text);
        if (shape.kinds[i] == ArgKind::place) putPlace(arguments[i].to);
    }
    putBytes(answer.cells.data(), answer.count * sizeof(uint64_t));
}

void NoteWriter::pedList(const recording::PedList& peds) {
    // The writer refuses a list longer than the format holds; the notes cannot hold one either.
    if (peds.handles.size() > kMostPeds) failed_ = true;
    if (!room(kLongestPedsNote)) return;
    put(Note::peds);
    put(peds.capacity);
    put(peds.count);
    put(static_cast<uint32_t>(peds.handles.size()));
    putBytes(peds.handles.data(), peds.handles.size_bytes());
}

void NoteWriter::globalRead(const recording::GlobalRead& global) {
    if (!room(kLongestNote)) return;
    put(Note::global);
    put(global.index);
    put(static_cast<uint8_t>(global.missing));
    put(global.value);
}

void NoteWriter::tickCount(uint32_t value) {
    if (!room(kLongestNote)) return;
    put(Note::tickCount);
    put(value);
}

void NoteWriter::rand(int32_t value) {
    if (!room(kLongestNote)) return;
    put(Note::rand);
    put(value);
}

void NoteWriter::scriptWait(uint32_t milliseconds) {
    if (!room(kLongestNote)) return;
    put(Note::wait);
    put(milliseconds);
}

void NoteWriter::speech(const recording::SpeechRecord& speech) {
    if (!room(kLongestSpeechNote)) return;
    put(Note::speech);
    put(speech.speaker);
    putPlace(speech.record);
    putText(speech.line);
    putText(speech.voice);
    for (uint64_t constant : speech.constants) put(constant);
}

void NoteWriter::tickEnd() {
    if (!room(kLongestNote)) return;
    put(Note::tickEnd);
}

void NoteWriter::closeChunk() {
    if (!room(kLongestNote)) return;
    // The note goes in before the hand-over, so it is the last one in its buffer and need not wait
    // for later notes to fill it.
    put(Note::closeChunk);
    handOver();
}

void NoteWriter::finish() {
    if (!room(kLongestNote)) return;
    put(Note::finish);
    handOver();
}

// An empty span counts as whole. Reading stops at the first broken note, as nothing marks where
// the next one begins; the notes before it have already reached the writer.
bool readNotes(std::span<const uint8_t> notes, recording::Writer& writer) {
    NoteReader in(notes);
    while (!in.atEnd()) {
        if (!readNote(in, writer)) return false;
    }
    return true;
}

}  // namespace recorder
