// The recording's file is written on a thread of the recorder's own, so the script's thread
// neither deflates nor waits on the disk: a chunk handed over goes into a queue as it is, its
// storage swapped for a spare one the thread gave back, and is deflated, checksummed and
// written later, in order. A queue that grows past its bound (a disk that cannot keep up) or
// a write that fails stops the recording at the next hand-over; the plug-in goes on. On
// Windows the thread is the system's own (nothing imported beyond KERNEL32); elsewhere, where
// the stand-in runs, the standard library's.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "record/recording_file.h"

namespace recorder {

class BackgroundFiles : public recording::ChunkSink {
public:
    explicit BackgroundFiles(std::string folder);
    ~BackgroundFiles() override;
    BackgroundFiles(const BackgroundFiles&) = delete;
    BackgroundFiles& operator=(const BackgroundFiles&) = delete;

    bool start(const recording::RecordingStart& start) override;
    bool put(const recording::ChunkInfo& chunk, std::vector<uint8_t>& plain) override;

    // At unload, with the loader's lock held: waits until the thread has written everything
    // queued and left the module's code.
    void drain();
    // At the process's exit the thread is gone already, perhaps inside the queue's lock:
    // nothing more is written.
    void abandon();

private:
    enum class Job : uint8_t { start, put };
    struct Work {
        Job job;
        recording::RecordingStart start;
        recording::ChunkInfo chunk;
        std::vector<uint8_t> bytes;
    };

    bool queue(Work work, std::vector<uint8_t>* handedBack);
    void keepSpare(std::vector<uint8_t> bytes);
    void writeQueued();
    bool perform(Work& work);

    // The thread's parts, the same on every system.
    void enter();
    void leave();
    void sleepUntilQueued();
    void sleepUntilFinished();
    void wakeWriter();
    void wakeDrainer();
    bool startThread();
    void endThread();

    recording::RecordingFile files_;
#if defined(_WIN32)
    static DWORD WINAPI threadMain(void* files);
    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE queued_;
    CONDITION_VARIABLE finishing_;
    HANDLE thread_ = nullptr;
#else
    std::mutex lock_;
    std::condition_variable_any queued_;
    std::condition_variable_any finishing_;
    std::thread thread_;
#endif
    std::deque<Work> work_;
    std::vector<std::vector<uint8_t>> spares_;  // storage for the chunks to come
    size_t queuedBytes_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace recorder
