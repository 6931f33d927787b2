// What the recorder notes on the script's thread: each reading as it came, copied as it is
// into a buffer, and nothing worked out. The recorder's thread reads the buffers back, in
// order, into the recording's writer (record/writer.h), which guesses, encodes, deflates and
// writes. So a tick's cost to the game is a copy of what the plug-in was handed.
//
// A note is its kind's byte and its fields, in this process's own byte order; notes never
// leave the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "record/record_format.h"
#include "record/writer.h"

namespace recorder {

// Where full buffers go: false when they are no longer taken, and the noting stops.
class NoteSink {
public:
    virtual ~NoteSink() = default;
    // The buffer's first `used` bytes; the sink swaps in a buffer of the same size.
    virtual bool hand(std::vector<uint8_t>& notes, size_t used) = 0;
};

// Notes in the order they come, as recording::Writer takes them.
class NoteWriter {
public:
    explicit NoteWriter(NoteSink& sink);

    void keyframe(uint32_t tickCount, const recording::CalendarTime& now, std::span<const uint8_t> state);
    void call(size_t row, std::span<const recording::Argument> arguments, const recording::Answer& answer);
    void pedList(const recording::PedList& peds);
    void globalRead(const recording::GlobalRead& global);
    void tickCount(uint32_t value);
    void rand(int32_t value);
    void scriptWait(uint32_t milliseconds);
    void speech(const recording::SpeechRecord& speech);
    void tickEnd();
    // The writer closes its chunk, and the notes so far go to the recorder's thread.
    void closeChunk();
    // The recording's end: the last notes go.
    void finish();

    bool failed() const { return failed_; }

private:
    bool room(size_t bytes);
    void handOver();
    template <typename T>
    void put(const T& value) {
        std::memcpy(buffer_.data() + used_, &value, sizeof value);
        used_ += sizeof value;
    }
    void putBytes(const void* bytes, size_t count);
    void putText(std::string_view text);
    void putPlace(const recording::PointerPlace& to);

    NoteSink& sink_;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;
    bool failed_ = false;
};

// The byte size of every note buffer.
inline constexpr size_t kNoteBufferBytes = 512 * 1024;

// Reads a buffer of notes back into the writer; false when the notes are not whole.
bool readNotes(std::span<const uint8_t> notes, recording::Writer& writer);

}  // namespace recorder
