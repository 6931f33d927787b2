#include "sim/run_outputs.h"

#include <filesystem>
#include <iostream>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "sim/svg_timeline.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

// Where a path leads once its links and dots are resolved, as far as it exists.
fs::path resolved(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

// Whether two paths name one file: the same device and inode when both exist, so another
// spelling or a hard link is caught; the same resolved path when one is yet to be written.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
    return resolved(a) == resolved(b);
}

// Whether `path` is the file standard input is redirected from, by device and inode. Under
// wine a redirected standard input tells no volume, so the Windows build cannot tell it.
bool isStandardInput([[maybe_unused]] const std::string& path) {
#if defined(_WIN32)
    return false;
#else
    struct stat in {}, out{};
    return fstat(STDIN_FILENO, &in) == 0 && stat(path.c_str(), &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
#endif
}

}  // namespace

std::string clashOf(const std::vector<Output>& outputs, const std::vector<std::string>& files, const std::string& fileKind) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Output& out = outputs[i];
        const std::string named = std::string(out.option) + " " + out.path;
        for (const std::string& file : files) {
            if (file == "-" && isStandardInput(out.path)) {
                return named + " is the file standard input reads the " + fileKind + " from: it would be overwritten (name another file)";
            }
            if (file != "-" && sameFile(out.path, file)) {
                return named + " is the " + fileKind + " file " + file + ": it would be overwritten (name another file)";
            }
        }
        for (size_t j = 0; j < i; ++j) {
            if (sameFile(outputs[j].path, out.path)) {
                return std::string(outputs[j].option) + " " + outputs[j].path + " and " + named +
                       " are one file: one would overwrite the other (give each its own name)";
            }
        }
    }
    return {};
}

bool openTrace(const std::string& path, TraceFile& trace) {
    if (path.empty()) return true;
    if (path == "-") {
        trace.file = stdout;
        return true;
    }
    trace.file = std::fopen(path.c_str(), "wb");
    trace.owned = trace.file != nullptr;
    return trace.owned;
}

void checkTraceWritten(std::FILE* trace, const std::string& path, RunResult& result) {
    if (!trace || !std::ferror(trace) || !result.error.empty()) return;
    result.error = "the trace could not be written to " + (path == "-" ? std::string("standard output") : path);
}

bool drawPicture(const std::string& path, const Scenario& scenario, const RunResult& result) {
    std::string error;
    if (writeSvgTimeline(path, scenario, result, checkExpectations(scenario, result), error)) return true;
    std::cerr << "drawl-sim: " << path << ": " << error << "\n";
    return false;
}

}  // namespace sim
