// A recording's file, read as one stream of records. A recording is one file: the command line
// hands over exactly one.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "record/reader.h"

namespace sim {

class RecordingFiles {
public:
    explicit RecordingFiles(std::vector<std::string> paths);
    ~RecordingFiles();
    RecordingFiles(const RecordingFiles&) = delete;
    RecordingFiles& operator=(const RecordingFiles&) = delete;

    // The next record, its views valid until the next call; false at the end of the stream,
    // where report() says how its last file read ended.
    bool next(recording::Record& record);
    const recording::ReadReport& report() const { return report_; }
    // The recording's first file, of its first segment.
    const std::string& firstPath() const { return paths_.front(); }
    // The file being read, or the last one read.
    const std::string& path() const { return paths_[at_]; }
    // The first file's header, and both versions when another drawl wrote it.
    const recording::ReadHeader& header() const { return header_; }
    const std::string& versionNote() const { return versionNote_; }

private:
    bool open(size_t index);

    std::vector<std::string> paths_;
    size_t at_ = 0;
    std::FILE* file_ = nullptr;
    std::optional<recording::FileSource> source_;
    std::optional<recording::Reader> reader_;
    recording::ReadReport report_;
    recording::ReadHeader header_;
    std::string versionNote_;
};

}  // namespace sim
