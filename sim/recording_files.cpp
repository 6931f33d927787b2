#include "sim/recording_files.h"

#include <cerrno>
#include <cstring>

namespace sim {

RecordingFiles::RecordingFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {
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

bool RecordingFiles::next(recording::Record& record) {
    if (!reader_) return false;
    if (reader_->next(record)) return true;
    report_ = reader_->report();
    return false;
}

}  // namespace sim
