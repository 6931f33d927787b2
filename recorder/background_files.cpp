#include "recorder/background_files.h"

namespace recorder {

namespace {
// Sixteen full chunks: many seconds of the busiest battle.
constexpr size_t kMostQueuedBytes = 16 * recording::kMostChunkPlainBytes;
// The chunk being written, the one being filled and one more: no hand-over allocates.
constexpr size_t kSpareBuffers = 3;
}  // namespace

BackgroundFiles::BackgroundFiles(std::string folder) : files_(std::move(folder)) {
    for (size_t i = 0; i < kSpareBuffers; ++i) spares_.emplace_back().reserve(recording::kMostChunkPlainBytes);
    running_ = startThread();
    failed_ = !running_;
}

#if defined(_WIN32)

namespace {
constexpr DWORD kThreadLeavesMs = 100;
}  // namespace

BackgroundFiles::~BackgroundFiles() {
    if (running_) drain();
    DeleteCriticalSection(&lock_);
}

void BackgroundFiles::enter() { EnterCriticalSection(&lock_); }
void BackgroundFiles::leave() { LeaveCriticalSection(&lock_); }
void BackgroundFiles::sleepUntilQueued() { SleepConditionVariableCS(&queued_, &lock_, INFINITE); }
void BackgroundFiles::sleepUntilFinished() { SleepConditionVariableCS(&finishing_, &lock_, INFINITE); }
void BackgroundFiles::wakeWriter() { WakeConditionVariable(&queued_); }
void BackgroundFiles::wakeDrainer() { WakeAllConditionVariable(&finishing_); }

DWORD WINAPI BackgroundFiles::threadMain(void* files) {
    static_cast<BackgroundFiles*>(files)->writeQueued();
    return 0;
}

bool BackgroundFiles::startThread() {
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&queued_);
    InitializeConditionVariable(&finishing_);
    thread_ = CreateThread(nullptr, 0, &BackgroundFiles::threadMain, this, 0, nullptr);
    return thread_ != nullptr;
}

// A thread that ends needs the loader's lock, held here at unload: the wait gives it time to
// leave this module's code for the system's, where it waits for the lock.
void BackgroundFiles::endThread() {
    WaitForSingleObject(thread_, kThreadLeavesMs);
    CloseHandle(thread_);
    thread_ = nullptr;
}

void BackgroundFiles::abandon() {
    if (thread_) CloseHandle(thread_);
    thread_ = nullptr;
    running_ = false;
}

#else

BackgroundFiles::~BackgroundFiles() {
    if (running_) drain();
}

void BackgroundFiles::enter() { lock_.lock(); }
void BackgroundFiles::leave() { lock_.unlock(); }
void BackgroundFiles::sleepUntilQueued() { queued_.wait(lock_); }
void BackgroundFiles::sleepUntilFinished() { finishing_.wait(lock_); }
void BackgroundFiles::wakeWriter() { queued_.notify_one(); }
void BackgroundFiles::wakeDrainer() { finishing_.notify_all(); }

bool BackgroundFiles::startThread() {
    thread_ = std::thread([this] { writeQueued(); });
    return true;
}

void BackgroundFiles::endThread() { thread_.join(); }

void BackgroundFiles::abandon() {
    if (thread_.joinable()) thread_.detach();
    running_ = false;
}

#endif

// Takes the work into the queue; a chunk's storage is swapped for a spare, when one is left.
bool BackgroundFiles::queue(Work work, std::vector<uint8_t>* handedBack) {
    enter();
    const bool taken = !failed_ && queuedBytes_ + work.bytes.size() <= kMostQueuedBytes;
    if (taken) {
        queuedBytes_ += work.bytes.size();
        work_.push_back(std::move(work));
        if (handedBack && !spares_.empty()) {
            handedBack->swap(spares_.back());
            spares_.pop_back();
        }
        wakeWriter();
    }
    leave();
    return taken;
}

bool BackgroundFiles::start(const recording::RecordingStart& start) { return queue({Job::start, start, {}, {}}, nullptr); }

bool BackgroundFiles::put(const recording::ChunkInfo& chunk, std::vector<uint8_t>& plain) {
    Work work{Job::put, {}, chunk, {}};
    work.bytes.swap(plain);
    const bool taken = queue(std::move(work), &plain);
    plain.clear();
    return taken;
}

void BackgroundFiles::keepSpare(std::vector<uint8_t> bytes) {
    bytes.clear();
    enter();
    if (spares_.size() < kSpareBuffers) spares_.push_back(std::move(bytes));
    leave();
}

bool BackgroundFiles::perform(Work& work) {
    switch (work.job) {
    case Job::start: return files_.start(work.start);
    case Job::put: {
        const bool written = files_.put(work.chunk, work.bytes);
        keepSpare(std::move(work.bytes));
        return written;
    }
    }
    return false;
}

// Writes until drain() asks it to stop, then returns once the queue is empty.
void BackgroundFiles::writeQueued() {
    enter();
    for (;;) {
        while ((work_.empty() || failed_) && !stopping_) sleepUntilQueued();
        if (work_.empty() || failed_) break;
        Work work = std::move(work_.front());
        work_.pop_front();
        queuedBytes_ -= work.bytes.size();
        leave();
        const bool written = perform(work);
        enter();
        if (!written) failed_ = true;
    }
    finished_ = true;
    wakeDrainer();
    leave();
}

void BackgroundFiles::drain() {
    enter();
    stopping_ = true;
    wakeWriter();
    while (!finished_) sleepUntilFinished();
    leave();
    endThread();
    running_ = false;
}

}  // namespace recorder
