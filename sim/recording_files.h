// A recording's file, read as one stream of records, from its first keyframe or from another
// one its index found. A recording is one file: the command line hands over exactly one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/host_answers.h"
#include "record/keyframe_index.h"
#include "record/reader.h"

namespace sim {

// Game time by the steps of the tick counts read, wrapping as they do.
struct TickClock {
    uint64_t offsetMs = 0;
    uint32_t tickCount = 0;
    bool started = false;
    void reach(uint32_t tick) {
        if (started) offsetMs += static_cast<uint32_t>(tick - tickCount);
        tickCount = tick;
        started = true;
    }
};

// The keyframes of the recording's file; none when it cannot be opened.
std::vector<recording::IndexedKeyframe> indexRecording(const std::string& path);

class RecordingFiles {
public:
    explicit RecordingFiles(std::vector<std::string> paths);
    // Reads from the keyframe at `from` on.
    RecordingFiles(std::vector<std::string> paths, const recording::KeyframePlace& from);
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
    // Game time from the first keyframe read to the last tick count read, or keyframe.
    uint64_t msRead() const { return clock_.offsetMs; }

private:
    RecordingFiles(std::vector<std::string> paths, const recording::KeyframePlace* from);
    bool open(size_t index, const recording::KeyframePlace* from);

    std::vector<std::string> paths_;
    size_t at_ = 0;
    std::FILE* file_ = nullptr;
    std::optional<recording::FileSource> source_;
    std::optional<recording::Reader> reader_;
    recording::ReadReport report_;
    recording::ReadHeader header_;
    std::string versionNote_;
    TickClock clock_;
};

// Reads what is left of the recording, which `reader` reads from a keyframe at `startOffsetMs`
// of game time: how it ends, and the game time it reaches.
SourceEnd readToTheEnd(RecordingFiles& reader, uint64_t startOffsetMs);

}  // namespace sim
