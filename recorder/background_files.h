// The recording is made on a thread of the recorder's own, so the script's thread neither
// encodes nor deflates nor waits on the disk: a buffer of notes handed over goes into a queue
// as it is, its storage swapped for a spare one the thread gave back, and is read into the
// recording's writer later, in order; the writer's chunks are deflated, checksummed and
// written there too. A queue that grows past its bound (a disk that cannot keep up), a write
// that fails or a note the format cannot hold stops the recording at the next hand-over; the
// plug-in goes on. On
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
#include "record/writer.h"
#include "recorder/notes.h"

namespace recorder {

class BackgroundFiles : public NoteSink {
public:
    explicit BackgroundFiles(std::string folder, recording::FileSettings settings = {});
    ~BackgroundFiles() override;
    BackgroundFiles(const BackgroundFiles&) = delete;
    BackgroundFiles& operator=(const BackgroundFiles&) = delete;

    bool hand(std::vector<uint8_t>& notes, size_t used) override;

    // At unload, with the loader's lock held: waits until the thread has written everything
    // queued and left the module's code.
    void drain();
    // At the process's exit the thread is gone already, perhaps inside the queue's lock:
    // nothing more is written.
    void abandon();

private:
    struct Work {
        std::vector<uint8_t> notes;
        size_t used = 0;
    };

    void keepSpare(std::vector<uint8_t> notes);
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
    recording::Writer writer_;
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
    std::vector<std::vector<uint8_t>> spares_;  // storage for the notes to come
    size_t queuedBytes_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace recorder
