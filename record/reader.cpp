/*
 * Turns the bytes of a recording into records, one for each call of next() that returns true. The
 * constructor checks the file header; next() then loads a chunk, checks and inflates it, decodes
 * its records and moves on to the following chunk. report_ steers all of this: reading goes on
 * while its ending is Ending::reading, and the first fault or the recording's end stops it for
 * good. What a segment has declared and remembered is dropped at its keyframe, so decoding can
 * begin at any keyframe but not between two.
 */
#include "record/reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "record/chunk.h"
#include "record/file_seek.h"

namespace recording {

namespace {

// The header's bytes up to the version text, and after it.
constexpr size_t kHeaderLead = kMagic.size() + 2 + 1;
// Seven bytes of start time (two for the year, one each for month, day, hour, minute and second),
// four for the first segment and four for the checksum: 15 in all.
constexpr size_t kHeaderTail = 7 + 4 + 4;

std::string at(uint32_t chunk, uint64_t offset) {
    return "chunk " + std::to_string(chunk) + " (byte " + std::to_string(offset) + ")";
}

}  // namespace

size_t MemorySource::read(std::span<uint8_t> into) {
    // The subtraction relies on at_ never passing the end, which seek() keeps by clamping. At the
    // end the count is 0, which readExactly() takes as the end of the source.
    const size_t count = std::min(into.size(), bytes_.size() - at_);
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(at_), count, into.begin());
    at_ += count;
    return count;
}

bool MemorySource::seek(uint64_t offset) {
    at_ = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
    return true;
}

size_t FileSource::read(std::span<uint8_t> into) { return std::fread(into.data(), 1, into.size(), file_); }

bool FileSource::seek(uint64_t offset) { return seekTo(file_, offset); }

// The header is read from where the source stands, so the source must be at the file's start.
Reader::Reader(ByteSource& source) : source_(source) {
    stored_.reserve(kChunkHeaderBytes);
    readHeader();
}

// The file header is still read and checked first; only then does the reader jump.
Reader::Reader(ByteSource& source, const KeyframePlace& from) : Reader(source) {
    if (report_.ending != Ending::reading) return;
    chunks_ = from.chunk;
    offset_ = from.offset;
    // One less than the keyframe's own number, so that loadChunk() finds it in sequence: for a
    // keyframe with sequence 7 this is 6.
    lastSequence_ = from.sequence - 1;
    nextSegment_ = from.segment;
    if (!source_.seek(from.offset)) end(Ending::notARecording, "the file cannot be read from " + at(chunks_, offset_));
}

// A source may hand back fewer bytes than asked, so it is asked again until the span is full or it
// gives none.
bool Reader::readExactly(std::span<uint8_t> into) {
    size_t got = 0;
    while (got < into.size()) {
        const size_t more = source_.read(into.subspan(got));
        if (more == 0) break;
        got += more;
    }
    return got == into.size();
}

void Reader::end(Ending ending, std::string message) {
    // The first ending stays, with the chunk and byte it was found at.
    if (report_.ending != Ending::reading) return;
    report_ = {ending, std::move(message), chunks_, offset_};
}

bool Reader::chunkFault(const std::string& what) {
    end(Ending::damaged, at(chunks_, offset_) + " is damaged: " + what);
    return false;
}

void Reader::readHeader() {
    std::array<uint8_t, kHeaderLead + kLongestVersionText + kHeaderTail> bytes{};
    if (!readExactly(std::span(bytes).first(kHeaderLead))) return end(Ending::cutShort, "the file ends inside its header");
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        return end(Ending::notARecording, "not a drawl recording: it does not start with DRAWLREC");
    }
    const size_t versionBytes = bytes[kHeaderLead - 1];
    // Checked before the length sizes the second read, since the array has room for the longest
    // allowed text and no more.
    if (versionBytes > kLongestVersionText) return end(Ending::damaged, "the file header is damaged: its version text is too long");
    const size_t headerBytes = kHeaderLead + versionBytes + kHeaderTail;
    if (!readExactly(std::span(bytes).subspan(kHeaderLead, headerBytes - kHeaderLead))) {
        return end(Ending::cutShort, "the file ends inside its header");
    }
    // Parses the whole header again from its first byte; text() begins at the length byte that
    // ended the lead.
    ByteReader in(std::span<const uint8_t>(bytes.data(), headerBytes));
    in.fixed(kMagic.size());
    header_.formatVersion = static_cast<uint16_t>(in.fixed(2));
    header_.drawlVersion = std::string(in.text(kLongestVersionText));
    header_.recordingStart.year = static_cast<uint16_t>(in.fixed(2));
    for (uint8_t* part : {&header_.recordingStart.month, &header_.recordingStart.day, &header_.recordingStart.hour,
                          &header_.recordingStart.minute, &header_.recordingStart.second}) {
        *part = in.byte();
    }
    header_.firstSegment = static_cast<uint32_t>(in.fixed(4));
    header_.bytes = headerBytes;
    const uint32_t crc = static_cast<uint32_t>(in.fixed(4));
    // The checksum covers everything before its own four bytes.
    if (crc != crcOf(std::span(bytes).first(headerBytes - 4))) {
        return end(Ending::damaged, "the file header is damaged: its checksum does not match");
    }
    // Compared after the checksum, so a damaged version number is reported as damage and not as
    // another format.
    if (header_.formatVersion != kFormatVersion) {
        return end(Ending::notARecording, "a recording in format version " + std::to_string(header_.formatVersion) +
                                              "; this build reads format version " + std::to_string(kFormatVersion));
    }
    offset_ = headerBytes;
    nextSegment_ = header_.firstSegment;
}

// Only a note: a different drawl version does not stop the reading, a different format version
// does.
std::string Reader::versionNote() const {
    if (header_.drawlVersion.empty() || header_.drawlVersion == buildDrawlVersion()) return {};
    return "recorded by drawl " + header_.drawlVersion + ", read by drawl " + std::string(buildDrawlVersion());
}

void Reader::startSegmentMemory() {
    // Function ids count from 0 again, so a segment must declare a function before calling it,
    // even one that an earlier segment declared.
    declared_ = 0;
    memory_.forget();
}

bool Reader::loadChunk() {
    std::array<uint8_t, kChunkHeaderBytes> head{};
    const size_t got = source_.read(head);
    // No byte at all means the file stops between two chunks; a few bytes mean it stops inside a
    // header. The two are reported apart.
    if (got == 0) {
        end(Ending::cutShort, "the file ends after " + std::to_string(chunks_) + " whole chunks (byte " +
                                  std::to_string(offset_) + "), before the recording's end");
        return false;
    }
    if (got < head.size() && !readExactly(std::span(head).subspan(got))) {
        end(Ending::cutShort, "the file ends inside the header of " + at(chunks_, offset_) + "; the " +
                                  std::to_string(chunks_) + " chunks before it are whole");
        return false;
    }
    ChunkHeader header;
    if (const std::string fault = decodeChunkHeader(head, header); !fault.empty()) return chunkFault(fault);
    // The file's first chunk has none before it to follow, so its number is taken as it is.
    if (chunks_ > 0 && header.sequence != lastSequence_ + 1) {
        return chunkFault("its sequence number " + std::to_string(header.sequence) + " does not follow " +
                          std::to_string(lastSequence_));
    }
    if (chunks_ == 0 && header.kind != ChunkKind::keyframe) return chunkFault("a file starts with a keyframe");
    stored_.resize(header.storedBytes);
    if (!readExactly(stored_)) {
        end(Ending::cutShort, "the file ends inside " + at(chunks_, offset_) + "; the " + std::to_string(chunks_) +
                                  " chunks before it are whole");
        return false;
    }
    // The checksum comes before the inflating, because inflatePayload() expects a payload that has
    // passed it.
    if (crcOf(stored_) != header.payloadCrc) return chunkFault("its payload's checksum does not match");
    if (const std::string fault = inflatePayload(header, stored_, plain_); !fault.empty()) return chunkFault(fault);
    lastSequence_ = header.sequence;
    keyframeDue_ = header.kind == ChunkKind::keyframe;
    in_.emplace(plain_);
    return true;
}

// A chunk counts as whole once every record in it is read.
void Reader::passChunk() {
    // Until here chunks_ and offset_ name the chunk being read, so a fault in any of its records
    // is reported at that chunk's start.
    in_.reset();
    offset_ += kChunkHeaderBytes + stored_.size();
    ++chunks_;
}

// After the end record the file must end.
Reader::Step Reader::afterTheEnd() {
    uint8_t spare = 0;
    if (source_.read(std::span(&spare, 1)) != 0) {
        end(Ending::damaged, "the file goes on after the recording's end at byte " + std::to_string(offset_));
    } else {
        end(Ending::finished, "the recording ends in good order after " + std::to_string(chunks_) + " chunks");
    }
    return Step::stopped;
}

// The recording's end record is handed back before the file's end is checked. A caller must call
// once more, and get false, before the report says finished or damaged.
bool Reader::next(Record& record) {
    while (report_.ending == Ending::reading) {
        Step step = Step::consumed;
        if (in_ && keyframeDue_) step = decodeKeyframe(record);
        else if (in_ && !in_->atEnd()) step = decodeRecord(record);
        else if (in_) passChunk();
        else if (endReason_) step = afterTheEnd();
        else if (!loadChunk()) step = Step::stopped;
        // Decoders may note a failure and still run on to Step::yielded; looking here first keeps
        // a malformed record from being returned as a good one.
        if (in_ && in_->failed()) {
            return chunkFault("a malformed record at byte " + std::to_string(in_->offset()) + " of its payload: " +
                              in_->problem());
        }
        if (step == Step::yielded) return true;
    }
    return false;
}

Reader::Step Reader::decodeKeyframe(Record& record) {
    keyframeDue_ = false;
    Keyframe keyframe;
    keyframe.segment = static_cast<uint32_t>(in_->varint());
    keyframe.tickCount = static_cast<uint32_t>(in_->varint());
    // The state is whatever is left of the payload, so a keyframe fills its chunk alone.
    keyframe.state = in_->rest();
    if (!in_->failed() && keyframe.segment != nextSegment_) in_->fail("a keyframe out of its segments' order");
    nextSegment_ = keyframe.segment + 1;
    startSegmentMemory();
    record = keyframe;
    return Step::yielded;
}

int32_t Reader::decodeInt32() {
    const int64_t value = in_->signedVarint();
    // A value out of range marks the payload as failed; the 0 only lets the caller run on until
    // next() sees the failure.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        in_->fail("a number is outside 32 bits");
        return 0;
    }
    return static_cast<int32_t>(value);
}

PointerPlace Reader::placeFrom(uint64_t code) {
    if ((code & 7) >= kPlaceCount || (code >> 3) > std::numeric_limits<uint32_t>::max()) {
        in_->fail("a pointer leads to no place the plug-in has");
        return {};
    }
    // The low three bits are the place, the bits above them a number of up to 32 bits: code 17
    // splits into place 1 and number 2.
    return {static_cast<Place>(code & 7), static_cast<uint32_t>(code >> 3)};
}

void Reader::decodeCell(size_t cell) {
    CallPredictor& calls = memory_.calls;
    const uint64_t guessed = calls.guess(cell);
    // The payload holds only the difference from the guess: a guess of 100 and a difference of -3
    // give 97. Unsigned addition wraps, so every 64-bit value can be reached.
    calls.cells()[cell] = guessed + static_cast<uint64_t>(in_->signedVarint());
    calls.learn(cell, guessed);
}

// A call's cells as its record gives them, its texts among them; false when it leans on a
// call never made.
bool Reader::decodeCells(Tag tag, const FunctionShape& shape) {
    CallPredictor& calls = memory_.calls;
    if (tag == Tag::callAsLastTime) {
        // Such a record carries nothing after its id, so a function that takes a text, which has
        // no cell to be filled from, cannot use it.
        if (hasText(shape) || !calls.fillAsLastTime()) return in_->fail("a call as in the last tick that made none"), false;
        return true;
    }
    // Texts take no cell: with a value, a text and a place as parameters, the value is cell 0 and
    // the place cell 1.
    size_t cell = 0;
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        if (shape.kinds[i] == ArgKind::text) arguments_[i].text = in_->text(kLongestText);
        else decodeCell(cell++);
    }
    for (; cell < calls.cells().size(); ++cell) decodeCell(cell);
    return true;
}

Reader::Step Reader::declareFunction() {
    if (declared_ == kMostFunctions) return in_->fail("more functions than a segment may declare"), Step::stopped;
    FunctionShape shape;
    shape.hash = in_->fixed(8);
    shape.parameterCount = in_->byte();
    if (shape.parameterCount > kMostParameters) return in_->fail("a function with too many parameters"), Step::stopped;
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        const uint8_t kind = in_->byte();
        // One byte holds both: 0x21 is kind 1 with 2 cells written.
        shape.kinds[i] = static_cast<ArgKind>(kind & 0x0F);
        shape.cellsWritten[i] = static_cast<uint8_t>(kind >> 4);
    }
    shape.resultCells = in_->byte();
    if (!shapeFits(shape)) in_->fail("a function's shape no call can have");
    // A function's id is its position in this order. A shape that failed above is stored too, but
    // next() stops before a call can use it.
    shapes_[declared_++] = shape;
    return Step::consumed;
}

Reader::Step Reader::decodeCall(Tag tag, Record& record) {
    const uint64_t id = in_->varint();
    // Entries from declared_ on may still hold an earlier segment's shapes, so they must not be
    // reached.
    if (id >= declared_) return in_->fail("a call of a function not declared in its segment"), Step::stopped;
    const FunctionShape& shape = shapes_[id];
    memory_.calls.begin(id, shape);
    std::fill_n(arguments_.begin(), shape.parameterCount, Argument{});
    if (!decodeCells(tag, shape)) return Step::stopped;
    const std::span<const uint64_t> cells = memory_.calls.cells();
    size_t cell = 0;
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        if (shape.kinds[i] == ArgKind::value) arguments_[i].value = cells[cell++];
        if (shape.kinds[i] == ArgKind::place) arguments_[i].to = placeFrom(cells[cell++]);
    }
    // The call refers to shapes_ and arguments_, which later records overwrite, so it is to be
    // used before the next call of next().
    HostCall& call = record.emplace<HostCall>(HostCall{shape.hash, &shape, std::span(arguments_).first(shape.parameterCount), {}});
    // After the arguments comes one cell that is 1 when the result is missing, then the answer.
    // With 5 cells, 2 of them arguments, cell 2 is this one and the answer's count is 2.
    const uint64_t missing = cells[cell++];
    if (missing > 1) in_->fail("an answer is neither handed back nor missing");
    call.answer.resultMissing = missing == 1;
    call.answer.count = static_cast<uint8_t>(cells.size() - cell);
    std::copy(cells.begin() + static_cast<ptrdiff_t>(cell), cells.end(), call.answer.cells.begin());
    memory_.calls.end();
    return Step::yielded;
}

Reader::Step Reader::decodeGlobal(Record& record) {
    GlobalRead global{decodeInt32()};
    // The other way round from a call's cell: here 1 means handed back and 0 missing. The value
    // follows in both cases.
    const uint8_t present = in_->byte();
    if (present > 1) in_->fail("a global is neither handed back nor missing");
    global.missing = present == 0;
    global.value = in_->varint();
    record = global;
    return Step::yielded;
}

Reader::Step Reader::decodePeds(Tag tag, Record& record) {
    const int32_t capacity = decodeInt32();
    if (tag == Tag::pedsAsBefore) {
        // The record gives only the capacity; the list is the remembered one, which answers the
        // same capacity and no other.
        if (capacity != memory_.lastPedCapacity) return in_->fail("a ped list as before that was not asked before"), Step::stopped;
    } else {
        memory_.lastPedCount = decodeInt32();
        const uint64_t handles = in_->varint();
        if (handles > kMostPeds) return in_->fail("a ped list longer than any"), Step::stopped;
        memory_.lastPeds.clear();
        int32_t previous = 0;
        for (uint64_t i = 0; i < handles && !in_->failed(); ++i) {
            int64_t handle = 0;
            // Each handle is stored as its difference from the one before: 100, 103, 101 are
            // stored as 100, 3, -2. The sum is checked in 64 bits, as the difference itself may be
            // that large.
            if (__builtin_add_overflow(static_cast<int64_t>(previous), in_->signedVarint(), &handle) ||
                handle < std::numeric_limits<int32_t>::min() || handle > std::numeric_limits<int32_t>::max()) {
                in_->fail("a ped handle outside 32 bits");
            }
            previous = static_cast<int32_t>(handle);
            memory_.lastPeds.push_back(previous);
        }
        memory_.lastPedCapacity = capacity;
    }
    record = PedList{capacity, memory_.lastPedCount, memory_.lastPeds};
    return Step::yielded;
}

Reader::Step Reader::decodeSpeech(Record& record) {
    SpeechRecord speech;
    speech.speaker = in_->varint();
    speech.record = placeFrom(in_->varint());
    speech.line = in_->text(kLongestText);
    speech.voice = in_->text(kLongestText);
    for (uint64_t& constant : speech.constants) constant = in_->varint();
    record = speech;
    return Step::yielded;
}

Reader::Step Reader::decodeEnd(Record& record) {
    const uint8_t reason = in_->byte();
    if (reason != static_cast<uint8_t>(EndReason::unloaded)) in_->fail("an end of no known kind");
    if (!in_->atEnd()) in_->fail("records after the recording's end");
    if (in_->failed()) return Step::stopped;
    // Set only once the record has proved good and last in its payload; from then on next() checks
    // for the file's end instead of loading another chunk.
    endReason_ = static_cast<EndReason>(reason);
    record = RecordingEnd{*endReason_};
    return Step::yielded;
}

Reader::Step Reader::decodeRecord(Record& record) {
    const Tag tag = static_cast<Tag>(in_->byte());
    switch (tag) {
        case Tag::function: return declareFunction();
        case Tag::call:
        case Tag::callAsLastTime: return decodeCall(tag, record);
        case Tag::peds:
        case Tag::pedsAsBefore: return decodePeds(tag, record);
        case Tag::global: return decodeGlobal(record);
        case Tag::tickCount: {
            // Stored as a difference from the last count, and from 0 after a keyframe. The
            // unsigned sum wraps as a 32-bit count does: 4294967290 and a difference of 10 give 4.
            memory_.lastTickCount += static_cast<uint32_t>(decodeInt32());
            record = TickCount{memory_.lastTickCount};
            return Step::yielded;
        }
        case Tag::rand: record = RandValue{decodeInt32()}; return Step::yielded;
        case Tag::wait: {
            const uint64_t milliseconds = in_->varint();
            if (milliseconds > std::numeric_limits<uint32_t>::max()) in_->fail("a wait longer than 32 bits");
            record = ScriptWait{static_cast<uint32_t>(milliseconds)};
            return Step::yielded;
        }
        case Tag::speech: return decodeSpeech(record);
        case Tag::tickEnd: {
            memory_.calls.tickEnded();
            record = TickEnd{};
            return Step::yielded;
        }
        case Tag::end: return decodeEnd(record);
    }
    // The switch has no default, so a tag byte that matches no case ends up here.
    in_->fail("a record of no known kind");
    return Step::stopped;
}

}  // namespace recording
