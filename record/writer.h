// Writes a recording: records go into an in-memory chunk, and each finished chunk, deflated
// and checksummed, goes to a sink. Nothing here throws into the caller or stops the game: a
// failed write, or a record the format cannot hold, stops the writing for good and says why
// in failure().
//
// Bounded by segments: every keyframe starts a segment of its own, with its own file header,
// and once a segment's successor began longer ago than the window, the segment is dropped.
// Segments rather than a ring inside one file: dropping is deleting a file, nothing already
// written is ever written over, so a crash can only cut the newest file short, and each
// file replays alone from the keyframe it starts with.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "record/kept_answers.h"
#include "record/record_format.h"

namespace recording {

struct SegmentStart {
    uint32_t segment = 0;
    CalendarTime startedAt;  // local time, for the file's name
};

// Where finished chunks go. Each call is whole: true when it was written (and flushed).
class ChunkSink {
public:
    virtual ~ChunkSink() = default;
    // A new segment begins with `fileHeader`; the chunks after it belong to it.
    virtual bool beginSegment(const SegmentStart& start, std::span<const uint8_t> fileHeader) = 0;
    virtual bool write(std::span<const uint8_t> chunk) = 0;
    // Forgets a segment older than the window.
    virtual bool drop(uint32_t segment) = 0;
};

inline constexpr uint32_t kKeptWindowMs = 15 * 60 * 1000;

struct WriterSettings {
    // How far back, in tick-count milliseconds, the kept segments reach at least.
    uint32_t keptWindowMs = kKeptWindowMs;
    std::string_view drawlVersion;  // empty: this build's
};

class Writer {
public:
    Writer(ChunkSink& sink, WriterSettings settings = {});

    // Closes the open segment and starts the next with the plug-in's state; the first record
    // of a recording is a keyframe.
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
    struct LiveSegment {
        uint32_t segment;
        uint32_t startTick;
    };

    void stop(std::string why);
    // Whether a record may be written now; one before the first keyframe stops the writing.
    bool accepting();
    void emitChunk(ChunkKind kind);
    void endSegment(EndReason reason);
    void dropOldSegments(uint32_t tickCount);
    void forgetSegmentMemory();
    void startRecord(Tag tag);
    void appendRecord();
    uint8_t functionIdOf(size_t row);
    void startQuestion(Tag family);
    bool writeArgument(ArgKind kind, const Argument& argument);
    void writeAnswer(const Answer& answer, size_t resultCells);
    void writeAnswered(Tag fresh, Tag asBefore, const Answer& given, size_t resultCells);

    ChunkSink& sink_;
    WriterSettings settings_;
    std::string failure_;
    State state_ = State::waiting;

    uint32_t segment_ = 0;
    uint32_t sequence_ = 0;
    CalendarTime recordingStart_;
    std::deque<LiveSegment> live_;

    // The segment's function ids by row, -1 for none yet, and what else it remembers.
    std::array<int16_t, kGameFunctionCount> functionIds_{};
    uint8_t declaredFunctions_ = 0;
    SegmentMemory memory_;

    std::vector<uint8_t> record_;    // the record being written: its tag, then its fields
    std::vector<uint8_t> question_;  // the question's family, then its bytes
    std::vector<uint8_t> chunk_;     // plain records not yet handed over
    uint64_t recordBytes_ = 0;
    std::vector<uint8_t> stored_;    // the chunk as it goes to the sink
};

}  // namespace recording
