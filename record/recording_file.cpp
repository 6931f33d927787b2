/*
 * Writes chunks to a growing file and keeps that file bounded. start() creates it and writes its
 * header, then put() encodes each chunk and appends it. bytes_ follows the file's length, and
 * keyframes_ holds where each keyframe's chunk starts, oldest first; a roll-over uses both to
 * choose the tail to keep and must rebase both afterwards. When file_ is null, put() and append()
 * refuse.
 */
#include "record/recording_file.h"

#include <algorithm>
#include <array>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "record/chunk.h"
#include "record/file_seek.h"

namespace recording {

// tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
CalendarTime localCalendarTime(std::time_t when) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_hour),
            static_cast<uint8_t>(local.tm_min), static_cast<uint8_t>(local.tm_sec)};
}

// A suffix of 0 means none. Even the largest, "-4294967295", takes 12 bytes with its terminator
// and fits `text`.
std::string recordingFileName(const CalendarTime& startedAt, uint32_t suffix) {
    char name[64];
    char text[16] = "";
    if (suffix) std::snprintf(text, sizeof text, "-%u", unsigned{suffix});
    std::snprintf(name, sizeof name, "drawl-%04u%02u%02u-%02u%02u%02u%s.drawlrec", unsigned{startedAt.year},
                  unsigned{startedAt.month}, unsigned{startedAt.day}, unsigned{startedAt.hour},
                  unsigned{startedAt.minute}, unsigned{startedAt.second}, text);
    return name;
}

namespace {

bool exists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

// Puts `from` in the place of `to` in one step, so `to` names a whole file throughout.
bool renameOver(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// The flush hands the bytes to the operating system, so a chunk once appended outlives a crash of
// the process.
bool writeAll(std::FILE* file, std::span<const uint8_t> bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

}  // namespace

RecordingFile::RecordingFile(std::string folder, FileSettings settings)
    : folder_(std::move(folder)), settings_(settings) {
    // Room for deflate's worst case, a little more than it was given.
    stored_.reserve(kChunkHeaderBytes + kMostChunkPlainBytes + kMostChunkPlainBytes / 8 + 64);
}

RecordingFile::~RecordingFile() { closeFile(); }

void RecordingFile::closeFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool RecordingFile::start(const RecordingStart& start) {
    start_ = start;
    std::string path = folder_ + "/" + recordingFileName(start.startedAt);
    // No file is ever written over, though another game's recording began in the same second.
    for (uint32_t suffix = 1; exists(path); ++suffix) path = folder_ + "/" + recordingFileName(start.startedAt, suffix);
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    path_ = path;
    return append(encodeFileHeader({kFormatVersion, start_.drawlVersion, start_.startedAt, 0}));
}

// bytes_ grows only after a complete write, since keyframe offsets and the copied tail's length
// are taken from it.
bool RecordingFile::append(std::span<const uint8_t> bytes) {
    if (!file_ || !writeAll(file_, bytes)) return false;
    bytes_ += bytes.size();
    return true;
}

bool RecordingFile::put(const ChunkInfo& chunk, std::vector<uint8_t>& plain) {
    if (!file_) return false;
    if (chunk.kind == ChunkKind::keyframe) {
        // Rolls over before noting the keyframe, because a roll-over changes bytes_, which is the
        // offset this chunk will get. If it fails, the chunk is not written.
        if (dueToRollOver(chunk.tickCount) && !rollOver(chunk.tickCount)) return false;
        keyframes_.push_back({chunk.segment, chunk.tickCount, bytes_});
    }
    stored_.clear();
    return encodeChunk(chunk.kind, chunk.sequence, plain, stored_) && append(stored_);
}

bool RecordingFile::dueToRollOver(uint32_t tickCount) const {
    // Unsigned subtraction gives the right age even when the tick count has wrapped past 2^32
    // between the two keyframes.
    return !keyframes_.empty() && tickCount - keyframes_.front().tickCount >= settings_.keptWindowMs + settings_.rollOverEveryMs;
}

// The file from the last keyframe at least the window before `tickCount` on, under a new
// header, in a new file renamed over this one; the file stays whole until the rename.
bool RecordingFile::rollOver(uint32_t tickCount) {
    // With the default settings and a keyframe a minute from tick 0, a roll-over at 1,200,000
    // stops at 300,000, exactly 900,000 old; the next, at 360,000, is too young.
    size_t from = 0;
    while (from + 1 < keyframes_.size() && tickCount - keyframes_[from + 1].tickCount >= settings_.keptWindowMs) ++from;
    // A copy, since the erase below would leave a reference dangling.
    const KeptKeyframe first = keyframes_[from];
    const std::string newPath = path_ + ".new";
    if (exists(newPath)) return false;
    std::FILE* fresh = std::fopen(newPath.c_str(), "wb");
    if (!fresh) return false;
    const std::vector<uint8_t> header = encodeFileHeader({kFormatVersion, start_.drawlVersion, start_.startedAt, first.segment});
    const bool copied = writeAll(fresh, header) && copyTail(first.offset, fresh);
    // Closed even when the copy failed; fclose can itself report a failed write.
    const bool closed = std::fclose(fresh) == 0;
    // Windows does not replace a file that stdio still holds open, so the old one is closed before
    // the rename. If a later step fails, file_ stays null and later puts return false, while the
    // old file remains under its name.
    closeFile();
    if (!copied || !closed || !renameOver(newPath, path_)) {
        std::remove(newPath.c_str());
        return false;
    }
    file_ = std::fopen(path_.c_str(), "ab");
    keyframes_.erase(keyframes_.begin(), keyframes_.begin() + static_cast<ptrdiff_t>(from));
    // With a 50-byte header and a tail from 5,000, a keyframe at 8,000 moves to 3,050.
    for (KeptKeyframe& keyframe : keyframes_) keyframe.offset = keyframe.offset - first.offset + header.size();
    bytes_ = bytes_ - first.offset + header.size();
    return file_ != nullptr;
}

bool RecordingFile::copyTail(uint64_t from, std::FILE* to) {
    // The tail is read through a second handle, which sees only what file_ has flushed.
    if (std::fflush(file_) != 0) return false;
    std::FILE* old = std::fopen(path_.c_str(), "rb");
    if (!old) return false;
    bool copied = seekTo(old, from);
    std::array<uint8_t, 64 * 1024> piece;
    for (uint64_t left = bytes_ - from; copied && left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
        // A short read counts as failure: bytes_ says exactly how much must be there.
        copied = std::fread(piece.data(), 1, want, old) == want && std::fwrite(piece.data(), 1, want, to) == want;
        left -= want;
    }
    std::fclose(old);
    return copied && std::fflush(to) == 0;
}

}  // namespace recording
