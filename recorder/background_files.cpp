#include "recorder/background_files.h"

#if defined(_WIN32)

namespace recorder {

namespace {
// Sixteen full chunks: many seconds of the busiest battle.
constexpr size_t kMostQueuedBytes = 16u << 20;
}  // namespace

BackgroundFiles::BackgroundFiles(std::string folder) : files_(std::move(folder)) {
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&queued_);
    InitializeConditionVariable(&idle_);
    thread_ = CreateThread(nullptr, 0, &BackgroundFiles::threadMain, this, 0, nullptr);
    failed_ = thread_ == nullptr;
}

BackgroundFiles::~BackgroundFiles() {
    if (thread_) drain();
    DeleteCriticalSection(&lock_);
}

bool BackgroundFiles::queue(Work work) {
    EnterCriticalSection(&lock_);
    const bool taken = !failed_ && queuedBytes_ + work.bytes.size() <= kMostQueuedBytes;
    if (taken) {
        queuedBytes_ += work.bytes.size();
        work_.push_back(std::move(work));
        WakeConditionVariable(&queued_);
    }
    LeaveCriticalSection(&lock_);
    return taken;
}

bool BackgroundFiles::beginSegment(const recording::SegmentStart& start, std::span<const uint8_t> fileHeader) {
    return queue({Job::begin, start, {fileHeader.begin(), fileHeader.end()}});
}

bool BackgroundFiles::write(std::span<const uint8_t> chunk) {
    return queue({Job::write, {}, {chunk.begin(), chunk.end()}});
}

bool BackgroundFiles::drop(uint32_t segment) { return queue({Job::drop, {segment, {}}, {}}); }

bool BackgroundFiles::perform(const Work& work) {
    switch (work.job) {
    case Job::begin: return files_.beginSegment(work.start, work.bytes);
    case Job::write: return files_.write(work.bytes);
    case Job::drop: return files_.drop(work.start.segment);
    }
    return false;
}

DWORD WINAPI BackgroundFiles::threadMain(void* files) {
    static_cast<BackgroundFiles*>(files)->writeQueued();
    return 0;
}

// Never returns: drain() ends the thread while it waits for work.
void BackgroundFiles::writeQueued() {
    EnterCriticalSection(&lock_);
    for (;;) {
        while (work_.empty() || failed_) {
            writing_ = false;
            WakeAllConditionVariable(&idle_);
            SleepConditionVariableCS(&queued_, &lock_, INFINITE);
        }
        Work work = std::move(work_.front());
        work_.pop_front();
        queuedBytes_ -= work.bytes.size();
        writing_ = true;
        LeaveCriticalSection(&lock_);
        const bool written = perform(work);
        EnterCriticalSection(&lock_);
        if (!written) failed_ = true;
    }
}

void BackgroundFiles::drain() {
    EnterCriticalSection(&lock_);
    while (writing_ || (!work_.empty() && !failed_)) SleepConditionVariableCS(&idle_, &lock_, INFINITE);
    LeaveCriticalSection(&lock_);
    TerminateThread(thread_, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

void BackgroundFiles::abandon() {
    if (thread_) CloseHandle(thread_);
    thread_ = nullptr;
}

}  // namespace recorder

#endif
