#include "sim/recording_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

RecordingFiles::RecordingFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {
    sortBySegment();
    if (open(0)) {
        header_ = reader_->header();
        versionNote_ = reader_->versionNote();
    }
}

RecordingFiles::~RecordingFiles() {
    reader_.reset();
    if (file_) std::fclose(file_);
}

bool RecordingFiles::open(size_t index) {
    reader_.reset();
    if (file_) std::fclose(file_);
    at_ = index;
    file_ = std::fopen(paths_[index].c_str(), "rb");
    if (!file_) {
        report_ = {recording::Ending::notARecording, std::string("cannot open the file: ") + std::strerror(errno)};
        return false;
    }
    source_.emplace(file_);
    reader_.emplace(*source_);
    report_ = reader_->report();
    return true;
}

// A file that cannot be read keeps its place, to be refused when it is reached.
void RecordingFiles::sortBySegment() {
    std::vector<std::pair<uint32_t, std::string>> segments;
    for (const std::string& path : paths_) {
        uint32_t segment = 0;
        if (open(segments.size())) segment = reader_->header().segment;
        segments.emplace_back(segment, path);
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < segments.size(); ++i) paths_[i] = segments[i].second;
}

bool RecordingFiles::next(recording::Record& record) {
    while (reader_) {
        if (reader_->next(record)) return true;
        report_ = reader_->report();
        const bool goesOn = report_.ending == recording::Ending::continues && at_ + 1 < paths_.size();
        if (!goesOn || !open(at_ + 1)) return false;
    }
    return false;
}

}  // namespace sim
