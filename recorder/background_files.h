// On Windows the recording's files are written on a thread of the recorder's own, so the
// script's thread never waits on the disk: a chunk handed over is copied into a queue and
// written later, in order. A queue that grows past its bound (a disk that cannot keep up) or
// a write that fails stops the recording at the next hand-over; the plug-in goes on.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "record/segment_files.h"

namespace recorder {

class BackgroundFiles : public recording::ChunkSink {
public:
    explicit BackgroundFiles(std::string folder);
    ~BackgroundFiles() override;
    BackgroundFiles(const BackgroundFiles&) = delete;
    BackgroundFiles& operator=(const BackgroundFiles&) = delete;

    bool beginSegment(const recording::SegmentStart& start, std::span<const uint8_t> fileHeader) override;
    bool write(std::span<const uint8_t> chunk) override;
    bool drop(uint32_t segment) override;

    // At unload, with the loader's lock held: waits until the thread has written everything
    // queued and left the module's code.
    void drain();
    // At the process's exit the thread is gone already, perhaps inside the queue's lock:
    // nothing more is written.
    void abandon();

private:
    enum class Job : uint8_t { begin, write, drop };
    struct Work {
        Job job;
        recording::SegmentStart start;
        std::vector<uint8_t> bytes;
    };

    bool queue(Work work);
    static DWORD WINAPI threadMain(void* files);
    void writeQueued();
    bool perform(const Work& work);

    recording::SegmentFiles files_;
    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE queued_;
    CONDITION_VARIABLE finishing_;
    std::deque<Work> work_;
    size_t queuedBytes_ = 0;
    bool stopping_ = false;
    bool finished_ = false;
    bool failed_ = false;
    HANDLE thread_ = nullptr;
};

}  // namespace recorder

#endif
