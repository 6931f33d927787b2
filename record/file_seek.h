// Moves a stdio file to a byte of its own, as far as 64 bits reach, on Windows as elsewhere.
#pragma once

#include <cstdint>
#include <cstdio>

namespace recording {

inline bool seekTo(std::FILE* file, uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace recording
