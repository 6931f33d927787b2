// `drawl-sim run`: every file in turn, each reported whatever became of the others.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "scenario/printable.h"
#include "scenario/scenario_checks.h"
#include "sim/commands.h"
#include "sim/progress.h"
#include "sim/scenario_files.h"
#include "sim/svg_timeline.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

struct Tally {
    size_t passed = 0;
    size_t missed = 0;
    size_t refused = 0;
    size_t unwritten = 0;  // pictures or traces that could not be written
    int exitStatus() const { return refused || unwritten ? 2 : missed ? 1 : 0; }
};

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

// A file the run writes, by the option that asked for it.
struct Output {
    const char* option;
    std::string path;
};

// Why an output would destroy what the run reads or another output; empty when none would.
std::string clashOf(const std::vector<Output>& outputs, const std::vector<std::string>& files) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Output& out = outputs[i];
        const std::string named = std::string(out.option) + " " + out.path;
        for (const std::string& file : files) {
            if (file == "-" && isStandardInput(out.path)) {
                return named + " is the file standard input reads the scenario from: it would be overwritten (name another file)";
            }
            if (file != "-" && sameFile(out.path, file)) {
                return named + " is the scenario file " + file + ": it would be overwritten (name another file)";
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

// Several pictures go into the folder OUT, as does one when OUT is a folder already.
bool picturesInFolder(const std::string& out, const std::vector<std::string>& files) {
    return !out.empty() && (files.size() != 1 || fs::is_directory(out));
}

// Where each picture goes: OUT itself for one file, OUT/<name>.svg in a folder. Empty when
// no picture is wanted or the names collide.
std::vector<std::string> picturePaths(const std::string& out, const std::vector<std::string>& files, std::string& error) {
    if (out.empty()) return {};
    if (!picturesInFolder(out, files)) return {out};
    std::vector<std::string> paths;
    std::set<std::string> names;
    for (const std::string& file : files) {
        const std::string name = fs::path(file).stem().string();
        if (!names.insert(name).second) {
            error = "two scenarios are named " + name + ": their pictures would overwrite each other";
            return {};
        }
        paths.push_back((fs::path(out) / (name + ".svg")).generic_string());
    }
    return paths;
}

std::vector<Output> outputsOf(const RunRequest& request, const std::vector<std::string>& pictures) {
    std::vector<Output> outputs;
    for (const std::string& picture : pictures) outputs.push_back({"--svg", picture});
    if (!request.tracePath.empty() && request.tracePath != "-") outputs.push_back({"--trace", request.tracePath});
    return outputs;
}

// Makes the pictures' folder when they go in one; why it cannot be made, or empty.
std::string pictureFolderError(const std::string& out, const std::vector<std::string>& files) {
    if (!picturesInFolder(out, files)) return {};
    std::error_code created;
    fs::create_directories(out, created);
    return created ? "cannot create the folder " + out + ": " + created.message() : "";
}

struct TraceFile {
    std::FILE* file = nullptr;
    bool owned = false;
    ~TraceFile() {
        if (owned) std::fclose(file);
    }
};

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

// A window of the command line that starts after the run's last frame is refused as the
// same window in the file would be, for this file alone.
bool windowsReachRun(const RunRequest& request, const Scenario& scenario) {
    const uint32_t lastFrame = lastFrameStartMs(scenario.durationMs, scenario.frameMs);
    try {
        if (!request.tracePath.empty()) {
            checkReachedByRun(request.watch.traceWindow.fromMs, lastFrame, scenario.durationMs, "--trace-from",
                              "the trace would keep no record of it");
        }
        if (request.why.line) {
            checkReachedByRun(request.why.window.fromMs, lastFrame, scenario.durationMs, "--from", "--why would have no tick to tell of");
        }
    } catch (const ScenarioError& error) {
        std::cerr << "drawl-sim: " << printable(scenario.file) << ": " << error.path << ": " << error.what() << "\n";
        return false;
    }
    return true;
}

// The run start and end records go through the trace's stream in this process; a write that
// failed there is the run's failure as much as one the run itself saw.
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

}  // namespace

std::optional<Scenario> loadOrReport(const std::string& file) {
    // Every part of a message may hold the file's own text, so each is printed escaped.
    try {
        Scenario scenario = loadScenarioFile(file);
        for (const ScenarioWarning& warning : scenario.warnings) {
            std::cerr << "drawl-sim: " << printable(file) << ": " << printable(warning.path) << ": warning: " << printable(warning.message)
                      << "\n";
        }
        return scenario;
    } catch (const ScenarioError& error) {
        std::cerr << "drawl-sim: " << printable(file) << ": " << printable(error.path) << ": " << printable(error.message) << "\n";
    } catch (const std::exception& error) {
        std::cerr << "drawl-sim: " << printable(file) << ": " << printable(error.what()) << "\n";
    }
    return std::nullopt;
}

int runCommand(const RunRequest& request, Platform& platform) {
    std::vector<std::string> files;
    try {
        files = scenarioFiles(request.paths);
    } catch (const std::exception& error) {
        return usageError(error.what());
    }
    // Every output is checked before anything is made or opened for writing.
    std::string outputError;
    const std::vector<std::string> pictures = picturePaths(request.svgPath, files, outputError);
    if (outputError.empty()) outputError = clashOf(outputsOf(request, pictures), files);
    if (outputError.empty()) outputError = pictureFolderError(request.svgPath, files);
    if (!outputError.empty()) return usageError(outputError);
    TraceFile trace;
    if (!openTrace(request.tracePath, trace)) {
        return usageError("cannot write the trace to " + request.tracePath + ": " + std::strerror(errno));
    }
    // Standard output carries the trace when asked to: the report steps aside.
    std::ostream& report = trace.file == stdout ? std::cerr : std::cout;

    Tally tally;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::optional<Scenario> scenario = loadOrReport(files[i]);
        if (!scenario || !windowsReachRun(request, *scenario)) {
            ++tally.refused;
            continue;
        }
        WatchOptions watch = request.watch;
        watch.traceFile = trace.file;
        watch.progress = scenario->durationMs > kProgressAfterMs && standardErrorIsTerminal();
        if (trace.file) writeTraceRunStart(trace.file, *scenario);
        RunResult result = runWatched(platform, *scenario, watch);
        if (trace.file) writeTraceRunEnd(trace.file, result);
        checkTraceWritten(trace.file, request.tracePath, result);
        ++(printReport(report, *scenario, result) ? tally.passed : tally.missed);
        if (request.why.line) printWhy(report, *request.why.line, result, request.why.window);
        report.flush();
        if (!pictures.empty() && !drawPicture(pictures[i], *scenario, result)) ++tally.unwritten;
    }
    if (trace.file && (std::fflush(trace.file) != 0 || std::ferror(trace.file))) {
        std::cerr << "drawl-sim: cannot write the trace to " << request.tracePath << "\n";
        ++tally.unwritten;
    }
    if (files.size() > 1) {
        report << "== " << files.size() << " files: " << tally.passed << " passed, " << tally.missed << " missed, "
               << tally.refused << " refused\n";
    }
    return tally.exitStatus();
}

}  // namespace sim
