#include "recorder/background_files.h"

#if defined(_WIN32)

namespace recorder {

namespace {
// Sixteen full chunks: many seconds of the busiest battle.
constexpr size_t kMostQueuedBytes = 16u << 20;
constexpr DWORD kThreadLeavesMs = 100;
}  // namespace

BackgroundFiles::BackgroundFiles(std::string folder) : files_(std::move(folder)) {
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&queued_);
    InitializeConditionVariable(&finishing_);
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

// Writes until drain() asks it to stop, then returns once the queue is empty.
void BackgroundFiles::writeQueued() {
    EnterCriticalSection(&lock_);
    for (;;) {
        while ((work_.empty() || failed_) && !stopping_) SleepConditionVariableCS(&queued_, &lock_, INFINITE);
        if (work_.empty() || failed_) break;
        Work work = std::move(work_.front());
        work_.pop_front();
        queuedBytes_ -= work.bytes.size();
        LeaveCriticalSection(&lock_);
        const bool written = perform(work);
        EnterCriticalSection(&lock_);
        if (!written) failed_ = true;
    }
    finished_ = true;
    WakeAllConditionVariable(&finishing_);
    LeaveCriticalSection(&lock_);
}

void BackgroundFiles::drain() {
    EnterCriticalSection(&lock_);
    stopping_ = true;
    WakeConditionVariable(&queued_);
    while (!finished_) SleepConditionVariableCS(&finishing_, &lock_, INFINITE);
    LeaveCriticalSection(&lock_);
    // A thread that ends needs the loader's lock, held here at unload: the wait gives it time
    // to leave this module's code for the system's, where it waits for the lock.
    WaitForSingleObject(thread_, kThreadLeavesMs);
    CloseHandle(thread_);
    thread_ = nullptr;
}

void BackgroundFiles::abandon() {
    if (thread_) CloseHandle(thread_);
    thread_ = nullptr;
}

}  // namespace recorder

#endif
