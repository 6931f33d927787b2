// The recording as one file in a folder, named for the local time it starts, written with
// plain stdio: each chunk is deflated, appended and flushed as it comes. At a keyframe, once
// the file reaches back further than the kept window and the roll-over period, the file's
// tail from the last keyframe at least the window old goes into a file of a new name, which
// is then renamed over the recording's (record/record_format.h has why).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "record/writer.h"

namespace recording {

CalendarTime localCalendarTime(std::time_t when);

// drawl-YYYYMMDD-HHMMSS.drawlrec, or with "-SUFFIX" before the extension when given one.
std::string recordingFileName(const CalendarTime& startedAt, uint32_t suffix = 0);

inline constexpr uint32_t kKeptWindowMs = 15 * 60 * 1000;
inline constexpr uint32_t kRollOverEveryMs = 5 * 60 * 1000;

struct FileSettings {
    // How far back, in tick-count milliseconds, the file reaches at least.
    uint32_t keptWindowMs = kKeptWindowMs;
    // How much more it may reach back before its tail goes into a new file.
    uint32_t rollOverEveryMs = kRollOverEveryMs;
};

class RecordingFile : public ChunkSink {
public:
    explicit RecordingFile(std::string folder, FileSettings settings = {});
    ~RecordingFile() override;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    bool start(const RecordingStart& start) override;
    bool put(const ChunkInfo& chunk, std::vector<uint8_t>& plain) override;

    // The recording's file; empty until it starts.
    const std::string& path() const { return path_; }

private:
    struct KeptKeyframe {
        uint32_t segment;
        uint32_t tickCount;
        uint64_t offset;  // where its chunk starts in the file
    };

    bool append(std::span<const uint8_t> bytes);
    bool dueToRollOver(uint32_t tickCount) const;
    bool rollOver(uint32_t tickCount);
    bool copyTail(uint64_t from, std::FILE* to);
    void closeFile();

    std::string folder_;
    FileSettings settings_;
    RecordingStart start_;
    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t bytes_ = 0;  // the file's length
    std::deque<KeptKeyframe> keyframes_;
    std::vector<uint8_t> stored_;  // the chunk as it goes into the file
};

}  // namespace recording
