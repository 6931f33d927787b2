/*
 * Reads recordings from a list of paths, one open file at a time, and describes how the reading
 * ended. The reader works on a source that in turn works on the C file handle, so they are built
 * in that order and the reader is dropped before the handle is closed. Reading a record also moves
 * the clock on, so even a caller that discards records must go through next.
 */
#include "sim/recording_files.h"

#include <cerrno>
#include <cstring>
#include <variant>

namespace sim {

namespace {

using recording::Ending;

// Where the recording's readable part ends, when it is not its end in good order.
std::string endingNote(const recording::ReadReport& report, const std::string& path) {
    // One number serves as both index and count: chunk 3 has 3 whole chunks before it, which takes
    // chunks as counted from 0.
    const std::string whole = std::to_string(report.chunk) + " whole chunks before it";
    switch (report.ending) {
    case Ending::cutShort:
        return path + " is cut short at chunk " + std::to_string(report.chunk) + " (byte " + std::to_string(report.offset) +
               "), before its end: the replay went through the " + whole;
    case Ending::damaged: return path + " is damaged: " + report.message + "; the replay went through the " + whole;
    default: return {};
    }
}

}  // namespace

std::vector<recording::IndexedKeyframe> indexRecording(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty list as one in which no keyframes are
    // found.
    if (!file) return {};
    recording::FileSource source(file);
    std::vector<recording::IndexedKeyframe> keyframes = recording::indexKeyframes(source);
    std::fclose(file);
    return keyframes;
}

RecordingFiles::RecordingFiles(std::vector<std::string> paths) : RecordingFiles(std::move(paths), nullptr) {}

RecordingFiles::RecordingFiles(std::vector<std::string> paths, const recording::KeyframePlace& from)
    : RecordingFiles(std::move(paths), &from) {}

RecordingFiles::RecordingFiles(std::vector<std::string> paths, const recording::KeyframePlace* from)
    : paths_(std::move(paths)) {
    // A null place starts at the file's beginning. The list needs at least one path, and the
    // header and version note are kept from this first file; if it cannot be opened they keep
    // their defaults and the report holds the reason.
    if (open(0, from)) {
        header_ = reader_->header();
        versionNote_ = reader_->versionNote();
    }
}

RecordingFiles::~RecordingFiles() {
    reader_.reset();
    if (file_) std::fclose(file_);
}

bool RecordingFiles::open(size_t index, const recording::KeyframePlace* from) {
    reader_.reset();
    if (file_) std::fclose(file_);
    at_ = index;
    file_ = std::fopen(paths_[index].c_str(), "rb");
    if (!file_) {
        report_ = {recording::Ending::notARecording, std::string("cannot open the file: ") + std::strerror(errno)};
        // The reader stays empty after a failed open, so next returns false at once and the report
        // set here stands.
        return false;
    }
    source_.emplace(file_);
    if (from) reader_.emplace(*source_, *from);
    else reader_.emplace(*source_);
    report_ = reader_->report();
    return true;
}

bool RecordingFiles::next(recording::Record& record) {
    if (!reader_) return false;
    if (reader_->next(record)) {
        if (const auto* keyframe = std::get_if<recording::Keyframe>(&record)) clock_.reach(keyframe->tickCount);
        else if (const auto* tick = std::get_if<recording::TickCount>(&record)) clock_.reach(tick->value);
        return true;
    }
    // The report taken on opening predates the reading, so it is renewed once the reader stops, to
    // tell how the file ended. The following path is not opened here.
    report_ = reader_->report();
    return false;
}

SourceEnd readToTheEnd(RecordingFiles& reader, uint64_t startOffsetMs) {
    recording::Record record;
    // The body is empty because only the side effects of next are wanted: the clock and the final
    // report, which the lines below rely on.
    while (reader.next(record)) {
    }
    const recording::ReadReport& report = reader.report();
    return {true, endingNote(report, reader.path()), report.ending == Ending::damaged, startOffsetMs + reader.msRead()};
}

}  // namespace sim
