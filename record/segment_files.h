// The recording's segments as files in one folder, each named for the local time its segment
// starts, with plain stdio: every chunk is flushed as soon as it is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>

#include "record/writer.h"

namespace recording {

CalendarTime localCalendarTime(std::time_t when);

// drawl-YYYYMMDD-HHMMSS.drawlrec, or with "-SEGMENT" before the extension when given one.
std::string segmentFileName(const CalendarTime& startedAt, uint32_t segment = 0);

class SegmentFiles : public ChunkSink {
public:
    explicit SegmentFiles(std::string folder);
    ~SegmentFiles() override;
    SegmentFiles(const SegmentFiles&) = delete;
    SegmentFiles& operator=(const SegmentFiles&) = delete;

    bool beginSegment(const SegmentStart& start, std::span<const uint8_t> fileHeader) override;
    bool write(std::span<const uint8_t> chunk) override;
    bool drop(uint32_t segment) override;

    struct File {
        uint32_t segment;
        std::string path;
    };
    // The segments' files not dropped, oldest first.
    const std::deque<File>& files() const { return files_; }

private:
    void closeFile();

    std::string folder_;
    std::FILE* file_ = nullptr;
    std::deque<File> files_;
};

}  // namespace recording
