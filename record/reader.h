// Reads a recording's file, record by record, from its first keyframe; at every keyframe the
// segment's memory starts afresh. A file cut short yields every whole chunk and says where it
// ends; a damaged chunk (a checksum that does not match, a malformed record) stops the reading
// with the chunk's number and what is wrong. Whatever the bytes, it never reads out of bounds
// and holds at most a chunk's worth of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "record/bytes.h"
#include "record/call_predictor.h"
#include "record/record_format.h"

namespace recording {

// Bytes in order; fewer than asked only at their end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual size_t read(std::span<uint8_t> into) = 0;
    // Reads on from byte `offset` of the whole: past the end, nothing is left to read. False
    // when the bytes cannot be read from another place.
    virtual bool seek(uint64_t offset) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t read(std::span<uint8_t> into) override;
    bool seek(uint64_t offset) override;

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    size_t read(std::span<uint8_t> into) override;
    bool seek(uint64_t offset) override;

private:
    std::FILE* file_;
};

using Record = std::variant<Keyframe, HostCall, PedList, GlobalRead, TickCount, RandValue, ScriptWait, SpeechRecord,
                            TickEnd, RecordingEnd>;

enum class Ending {
    reading,       // not at the end yet
    finished,      // the recording's end: the module unloaded
    cutShort,      // the file ends before its end record
    damaged,       // a checksum that does not match or a malformed record
    notARecording, // another kind of file, or another format version
};

struct ReadReport {
    Ending ending = Ending::reading;
    std::string message;
    uint32_t chunk = 0;   // the chunk the reading stopped at, counted from 0 in the file
    uint64_t offset = 0;  // where that chunk starts in the file
};

struct ReadHeader {
    uint16_t formatVersion = 0;
    std::string drawlVersion;
    CalendarTime recordingStart;
    uint32_t firstSegment = 0;
    uint64_t bytes = 0;  // the header's length: where the first chunk starts
};

// Where a keyframe's chunk lies in its file (record/keyframe_index.h finds them), for a reader
// to start at.
struct KeyframePlace {
    uint32_t chunk = 0;     // counted from 0 in the file
    uint64_t offset = 0;    // where the chunk starts
    uint32_t sequence = 0;  // the chunk's sequence number
    uint32_t segment = 0;   // the segment the keyframe starts
};

class Reader {
public:
    // Reads the file header at once: report() says when the file is refused.
    explicit Reader(ByteSource& source);
    // Reads the file header where the source stands, at its start, then goes on at the
    // keyframe `from` as though every chunk before it were read: the report counts chunks and
    // bytes from the file's start.
    Reader(ByteSource& source, const KeyframePlace& from);

    // The next record, its views valid until the next call; false at the end, where
    // report() says how the file ended.
    bool next(Record& record);

    const ReadHeader& header() const { return header_; }
    // Empty, or both versions when another drawl wrote the file.
    std::string versionNote() const;
    const ReadReport& report() const { return report_; }

private:
    enum class Step { yielded, consumed, stopped };

    void readHeader();
    bool readExactly(std::span<uint8_t> into);
    void end(Ending ending, std::string message);
    bool chunkFault(const std::string& what);
    bool loadChunk();
    void passChunk();
    Step afterTheEnd();
    void startSegmentMemory();
    Step decodeKeyframe(Record& record);
    Step decodeRecord(Record& record);
    Step declareFunction();
    Step decodeCall(Tag tag, Record& record);
    Step decodePeds(Tag tag, Record& record);
    Step decodeGlobal(Record& record);
    Step decodeSpeech(Record& record);
    Step decodeEnd(Record& record);
    bool decodeCells(Tag tag, const FunctionShape& shape);
    // A cell of a call, read as its difference from its guess.
    void decodeCell(size_t cell);
    PointerPlace placeFrom(uint64_t code);
    int32_t decodeInt32();

    ByteSource& source_;
    ReadHeader header_;
    ReadReport report_;
    uint64_t offset_ = 0;    // the end of the last whole chunk: where the chunk being read starts
    uint32_t chunks_ = 0;    // whole chunks read: the number of the one being read
    uint32_t lastSequence_ = 0;
    std::optional<EndReason> endReason_;

    std::vector<uint8_t> stored_;
    std::vector<uint8_t> plain_;
    std::optional<ByteReader> in_;
    bool keyframeDue_ = false;  // the chunk read is a keyframe, not yet given
    uint32_t nextSegment_ = 0;  // the segment the next keyframe starts

    // The segment's memory, as the writer kept it.
    std::array<FunctionShape, kMostFunctions> shapes_{};
    size_t declared_ = 0;
    SegmentMemory memory_;
    std::array<Argument, kMostParameters> arguments_{};
};

}  // namespace recording
