/*
 * Keeps one file open for the segment being recorded, and a list of the files made so far.
 * beginSegment() closes the previous file, picks a name not yet taken and sends the header through
 * write(), as later chunks go. A file enters the list once it is open, and drop() finds it there
 * by segment number.
 */
#include "record/segment_files.h"

#include <algorithm>

namespace recording {

CalendarTime localCalendarTime(std::time_t when) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    // std::tm counts years from 1900 and months from 0: a tm_mon of 2 becomes 3, March.
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_hour),
            static_cast<uint8_t>(local.tm_min), static_cast<uint8_t>(local.tm_sec)};
}

std::string segmentFileName(const CalendarTime& startedAt, uint32_t segment) {
    char name[64];
    char suffix[16] = "";
    // Segment 0 leaves the suffix empty and segment 2 makes it -2; the longest, a dash and ten
    // digits, fits the 16 bytes.
    if (segment) std::snprintf(suffix, sizeof suffix, "-%u", unsigned{segment});
    std::snprintf(name, sizeof name, "drawl-%04u%02u%02u-%02u%02u%02u%s.drawlrec", unsigned{startedAt.year},
                  unsigned{startedAt.month}, unsigned{startedAt.day}, unsigned{startedAt.hour},
                  unsigned{startedAt.minute}, unsigned{startedAt.second}, suffix);
    return name;
}

namespace {

bool exists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

}  // namespace

SegmentFiles::SegmentFiles(std::string folder) : folder_(std::move(folder)) {}

SegmentFiles::~SegmentFiles() { closeFile(); }

// The null pointer marks that nothing is open: a second close does nothing, and write() returns
// false.
void SegmentFiles::closeFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool SegmentFiles::beginSegment(const SegmentStart& start, std::span<const uint8_t> fileHeader) {
    closeFile();
    std::string path = folder_ + "/" + segmentFileName(start.startedAt);
    // Two segments begun within one second keep apart by the later one's number; no file is
    // ever written over, though another game's recording began in the same second.
    for (uint32_t suffix = std::max<uint32_t>(start.segment, 1); exists(path); ++suffix) {
        path = folder_ + "/" + segmentFileName(start.startedAt, suffix);
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    // The segment's own number is kept for drop(), not the suffix, which may have counted on past
    // taken names.
    files_.push_back({start.segment, path});
    return write(fileHeader);
}

bool SegmentFiles::write(std::span<const uint8_t> bytes) {
    if (!file_) return false;
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::fflush(file_) == 0;
}

bool SegmentFiles::drop(uint32_t segment) {
    const auto file = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.segment == segment; });
    if (file == files_.end()) return false;
    const bool removed = std::remove(file->path.c_str()) == 0;
    // The entry goes even when the file could not be removed; the result then is false.
    files_.erase(file);
    return removed;
}

}  // namespace recording
