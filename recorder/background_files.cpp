#include "recorder/background_files.h"

namespace recorder {

namespace {
// Many seconds of the busiest battle's notes.
constexpr size_t kMostQueuedBytes = 64 * kNoteBufferBytes;
// The buffer being read, the one being filled and one more: a hand-over allocates only when
// the thread falls behind.
constexpr size_t kSpareBuffers = 3;
}  // namespace

BackgroundFiles::BackgroundFiles(std::string folder, recording::FileSettings settings)
    : files_(std::move(folder), settings), writer_(files_) {
    for (size_t i = 0; i < kSpareBuffers; ++i) spares_.emplace_back(kNoteBufferBytes);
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

// Takes the notes into the queue, swapping in a spare buffer.
bool BackgroundFiles::hand(std::vector<uint8_t>& notes, size_t used) {
    enter();
    const bool taken = !failed_ && queuedBytes_ + used <= kMostQueuedBytes;
    if (taken) {
        queuedBytes_ += used;
        work_.push_back({std::move(notes), used});
        if (!spares_.empty()) {
            notes.swap(spares_.back());
            spares_.pop_back();
        }
        wakeWriter();
    }
    leave();
    if (taken && notes.size() != kNoteBufferBytes) notes.assign(kNoteBufferBytes, 0);
    return taken;
}

void BackgroundFiles::keepSpare(std::vector<uint8_t> notes) {
    enter();
    if (spares_.size() < kSpareBuffers) spares_.push_back(std::move(notes));
    leave();
}

bool BackgroundFiles::perform(Work& work) {
    const bool whole = readNotes(std::span(work.notes).first(work.used), writer_);
    keepSpare(std::move(work.notes));
    return whole && !writer_.failed();
}

// Writes until drain() asks it to stop, then returns once the queue is empty.
void BackgroundFiles::writeQueued() {
    enter();
    for (;;) {
        while ((work_.empty() || failed_) && !stopping_) sleepUntilQueued();
        if (work_.empty() || failed_) break;
        Work work = std::move(work_.front());
        work_.pop_front();
        queuedBytes_ -= work.used;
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
