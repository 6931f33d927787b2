// `drawl-sim run`: every file in turn, each reported whatever became of the others.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "emulator/commands.h"
#include "emulator/progress.h"
#include "emulator/scenario_files.h"
#include "emulator/svg_timeline.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

// One status stands for the whole batch, the gravest result first: a refused file or an unwritten
// output gives 2 even when other files missed expectations, and 1 means that misses were the only
// trouble.
struct Tally {
    size_t passed = 0;
    size_t missed = 0;
    size_t refused = 0;
    size_t unwritten = 0;  // pictures or traces that could not be written
    int exitStatus() const { return refused || unwritten ? 2 : missed ? 1 : 0; }
};

// Compares the files themselves rather than their spelling, so "a.json" and "./a.json" count as
// one. The overload with an error code returns false where a path does not exist, which is normal
// for an output not written yet; the other overload would throw.
bool isOneOf(const std::string& path, const std::vector<std::string>& files) {
    std::error_code error;
    for (const std::string& file : files) {
        if (fs::equivalent(path, file, error)) return true;
    }
    return false;
}

// Where each picture goes: OUT itself for one file, OUT/<name>.svg for several (or when
// OUT is a folder). Empty when no picture is wanted or the names collide.
std::vector<std::string> picturePaths(const std::string& out, const std::vector<std::string>& files, std::string& error) {
    if (out.empty()) return {};
    // A single file's OUT is used as it stands, and its parent folder is not created here.
    if (files.size() == 1 && !fs::is_directory(out)) return {out};
    std::vector<std::string> paths;
    std::set<std::string> names;
    for (const std::string& file : files) {
        const std::string name = fs::path(file).stem().string();
        // Only the stem names the picture, so a/calm.json and b/calm.json would both become
        // calm.svg. That is refused here, before the folder is created or any scenario runs.
        if (!names.insert(name).second) {
            error = "two scenarios are named " + name + ": their pictures would overwrite each other";
            return {};
        }
        paths.push_back((fs::path(out) / (name + ".svg")).generic_string());
    }
    std::error_code created;
    // A folder that already exists is no error. The paths are returned even when creation fails,
    // so the caller has to test the error text and not the list.
    fs::create_directories(out, created);
    if (created) error = "cannot create the folder " + out + ": " + created.message();
    return paths;
}

// `owned` is set only for a file that openTrace opened itself, so the destructor leaves stdout
// open for the rest of the process. A copy would close the same file twice; pass it by reference.
struct TraceFile {
    std::FILE* file = nullptr;
    bool owned = false;
    ~TraceFile() {
        if (owned) std::fclose(file);
    }
};

// An empty path is a success that leaves `file` null, which later code reads as "no trace wanted".
// When fopen fails, errno must survive until runCommand builds its message from it.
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

bool drawPicture(const std::string& path, const Scenario& scenario, const RunResult& result) {
    std::string error;
    if (writeSvgTimeline(path, scenario, result, checkExpectations(scenario, result), error)) return true;
    std::cerr << "drawl-sim: " << path << ": " << error << "\n";
    return false;
}

}  // namespace

// A file that cannot be loaded costs only itself: the message goes to standard error, and the
// empty result makes runCommand count it as refused and go on.
std::optional<Scenario> loadOrReport(const std::string& file) {
    try {
        return loadScenarioFile(file);
    } catch (const ScenarioError& error) {
        std::cerr << "drawl-sim: " << file << ": " << error.path << ": " << error.what() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "drawl-sim: " << file << ": " << error.what() << "\n";
    }
    return std::nullopt;
}

// Works in two stages: whatever is wrong with the request as a whole ends in usageError before the
// first scenario runs, and from then on a failure is only tallied so that the remaining files
// still get their turn.
int runCommand(const RunRequest& request, Platform& platform) {
    std::vector<std::string> files;
    try {
        files = scenarioFiles(request.paths);
    } catch (const std::exception& error) {
        return usageError(error.what());
    }
    // This has to come before openTrace, whose "wb" mode would empty a scenario file given as the
    // trace path.
    for (const std::string& out : {request.svgPath, request.tracePath}) {
        if (!out.empty() && isOneOf(out, files)) return usageError(out + " is one of the scenario files: it would be overwritten");
    }
    std::string pictureError;
    const std::vector<std::string> pictures = picturePaths(request.svgPath, files, pictureError);
    if (!pictureError.empty()) return usageError(pictureError);
    TraceFile trace;
    if (!openTrace(request.tracePath, trace)) {
        return usageError("cannot write the trace to " + request.tracePath + ": " + std::strerror(errno));
    }
    // Standard output carries the trace when asked to: the report steps aside.
    std::ostream& report = trace.file == stdout ? std::cerr : std::cout;

    Tally tally;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::optional<Scenario> scenario = loadOrReport(files[i]);
        if (!scenario) {
            ++tally.refused;
            continue;
        }
        // A fresh copy for each file, so the progress setting of a long scenario does not carry
        // over to the next one.
        RunOptions options = request.options;
        options.traceFile = trace.file;
        options.progress = scenario->durationMs > kProgressAfterMs && standardErrorIsTerminal();
        if (trace.file) writeTraceRunStart(trace.file, *scenario);
        const RunResult result = platform.run(*scenario, options);
        if (trace.file) writeTraceRunEnd(trace.file, result);
        // The conditional yields the counter itself, so the increment lands in the tally. A run
        // that ended with an error counts as missed, not refused.
        ++(printReport(report, *scenario, result) ? tally.passed : tally.missed);
        if (request.why.line) printWhy(report, *request.why.line, result, request.why.window);
        report.flush();
        // `pictures` is either empty or in step with `files`, so a refused file simply leaves its
        // picture undrawn and the indexes still agree.
        if (!pictures.empty() && !drawPicture(pictures[i], *scenario, result)) ++tally.unwritten;
    }
    // Writes are buffered, so a full disk may show only at this flush; ferror also catches a write
    // that failed earlier. It is tested here because the destructor ignores what fclose returns.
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
