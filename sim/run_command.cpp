// `drawl-sim run`: every file in turn, each reported whatever became of the others.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "scenario/printable.h"
#include "scenario/scenario_checks.h"
#include "sim/commands.h"
#include "sim/progress.h"
#include "sim/run_outputs.h"
#include "sim/scenario_files.h"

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
    if (outputError.empty()) outputError = clashOf(outputsOf(request, pictures), files, "scenario");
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
