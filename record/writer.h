// Writes a recording: records go into an in-memory chunk, and each finished chunk goes to a
// sink as it is, plain: the sink deflates, checksums and writes it, on a thread of its own
// where it has one, and keeps the file within its window (record/recording_file.h). Nothing
// here throws into the caller or stops the game: a failed write, or a record the format
// cannot hold, stops the writing for good and says why in failure().
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record/call_predictor.h"
#include "record/record_format.h"

namespace recording {

struct RecordingStart {
    std::string drawlVersion;
    CalendarTime startedAt;  // local time, for the file's name and header
};

// A chunk as it is handed over; a keyframe's segment and tick count are also in its payload.
struct ChunkInfo {
    ChunkKind kind = ChunkKind::records;
    uint32_t sequence = 0;
    uint32_t segment = 0;
    uint32_t tickCount = 0;  // a keyframe's
};

// Where finished chunks go. Each call is whole: true when it was taken (and, where nothing
// queues, written and flushed).
class ChunkSink {
public:
    virtual ~ChunkSink() = default;
    // Once, before the first chunk.
    virtual bool start(const RecordingStart& start) = 0;
    // The chunk's plain payload; the sink may take its storage, handing back other storage.
    virtual bool put(const ChunkInfo& chunk, std::vector<uint8_t>& plain) = 0;
};

struct WriterSettings {
    std::string_view drawlVersion;  // empty: this build's
};

class Writer {
public:
    Writer(ChunkSink& sink, WriterSettings settings = {});

    // Closes the open chunk and starts the next segment with the plug-in's state; the first
    // record of a recording is a keyframe.
    void keyframe(uint32_t tickCount, const CalendarTime& now, std::span<const uint8_t> state);

    void call(const GameFunction& function, std::span<const Argument> arguments, const Answer& answer);
    void pedList(const PedList& peds);
    void globalRead(const GlobalRead& global);
    void tickCount(uint32_t value);
    void rand(int32_t value);
    void scriptWait(uint32_t milliseconds);
    void speech(const SpeechRecord& speech);
    void tickEnd();

    // Hands the records written so far to the sink as a chunk.
    void closeChunk();
    // At unload: the recording's end, in a last chunk.
    void finish();

    // The plain bytes of every record written so far, before deflating.
    uint64_t recordBytes() const { return recordBytes_; }

    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

private:
    enum class State { waiting, writing, finished };

    void stop(std::string why);
    // Whether a record may be written now; one before the first keyframe stops the writing.
    bool accepting();
    void emitChunk(const ChunkInfo& chunk);
    void forgetSegmentMemory();
    void startRecord(Tag tag);
    void appendRecord();
    uint8_t functionIdOf(size_t row);
    bool fillCells(const FunctionShape& shape, std::span<const Argument> arguments, const Answer& answer);
    void writeCells(const FunctionShape& shape, std::span<const Argument> arguments);
    void writeCell(size_t cell);

    ChunkSink& sink_;
    WriterSettings settings_;
    std::string failure_;
    State state_ = State::waiting;

    uint32_t segment_ = 0;
    uint32_t sequence_ = 0;

    // The segment's function ids by row, -1 for none yet, and what else it remembers.
    std::array<int16_t, kGameFunctionCount> functionIds_{};
    uint8_t declaredFunctions_ = 0;
    SegmentMemory memory_;

    std::vector<uint8_t> record_;    // the record being written: its tag, then its fields
    std::vector<uint8_t> chunk_;     // plain records not yet handed over
    uint64_t recordBytes_ = 0;
};

}  // namespace recording
