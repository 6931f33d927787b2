// `drawl-sim asking-order [--write] DIR [FILE...]`: every bundled scenario (or the files
// named) asks the game what its pin in DIR says, or, with --write, the pin is made afresh.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

#include "sim/asking_order.h"
#include "sim/commands.h"
#include "sim/scenario_files.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRewritePin = "tools/update-asking-order.sh";

std::string fileText(const std::string& path) {
    // Binary, so the bytes come as they are where text mode would change line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the run's observer wrote, in the child or in this process.
std::string takeWritten(std::FILE* file) {
    std::string text;
    // The position stands behind what was written, and C asks for a repositioning between writing
    // to a stream and reading from it.
    std::rewind(file);
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    // Takes over the file: closing also removes a std::tmpfile, so neither the caller nor the
    // observer may use it afterwards.
    std::fclose(file);
    return text;
}

// One spelling per file, with forward slashes: "./scenarios/x/../a.json" becomes
// "scenarios/a.json". Recording and checking both look scenarios up by it. A relative path stays
// relative.
std::string keyOf(const std::string& file) { return fs::path(file).lexically_normal().generic_string(); }

AskingOrderPin readPin(const std::string& dir) {
    AskingOrderPin pin;
    for (const std::string& file : {pinnedFramesFile(dir), pinnedScenariosFile(dir)}) readPinText(fileText(file), file, pin);
    for (const auto& [scenario, runs] : pin.scenarios) {
        for (const FrameRun& run : runs) {
            // Asked here, where the message can name the scenario and the frame; the checker and
            // callsOf fetch frames with at(), which would throw without saying either.
            if (!pin.frames.count(run.frame)) {
                throw std::runtime_error(pinnedScenariosFile(dir) + ": " + scenario + " names frame " + run.frame +
                                         ", which " + pinnedFramesFile(dir) + " does not hold");
            }
        }
    }
    return pin;
}

// Goes through all files before giving up, so one that does not load doesn't keep the others from
// being tried; a single failure leaves no result at all.
std::optional<std::vector<Scenario>> loadAll(const std::vector<std::string>& files) {
    std::vector<Scenario> scenarios;
    for (const std::string& file : files) {
        if (std::optional<Scenario> scenario = loadOrReport(file)) scenarios.push_back(std::move(*scenario));
    }
    if (scenarios.size() < files.size()) return std::nullopt;
    return scenarios;
}

// Runs `scenario` with `observer`, which writes to `file`; false when the run failed.
bool runObserved(const Scenario& scenario, RunObserver& observer, Platform& platform) {
    RunOptions options;
    options.observers.push_back(&observer);
    const RunResult result = platform.run(scenario, options);
    if (result.error.empty()) return true;
    std::cerr << "drawl-sim: " << scenario.file << ": run failed: " << result.error << "\n";
    return false;
}

std::FILE* scratchFile() {
    std::FILE* file = std::tmpfile();
    if (!file) throw std::runtime_error("cannot open a scratch file for the runs' calls");
    return file;
}

// True when the run asked every call as pinned; says where it did not.
bool matchesPin(const Scenario& scenario, const AskingOrderPin& pin, const std::string& dir, Platform& platform) {
    const auto pinned = pin.scenarios.find(keyOf(scenario.file));
    if (pinned == pin.scenarios.end()) {
        std::cout << scenario.file << ": not pinned in " << dir << "\n";
        return false;
    }
    std::FILE* file = scratchFile();
    // The checker keeps references to the pin and its runs, so both must outlive the run.
    AskingOrderChecker checker(file, pin, pinned->second);
    const bool ran = runObserved(scenario, checker, platform);
    // Taken even when the run failed, because this is also what closes the file. Any text in it
    // means a difference.
    const std::string difference = takeWritten(file);
    if (!difference.empty()) std::cout << scenario.file << ": the game is asked otherwise than pinned in " << dir << "\n" << difference;
    return ran && difference.empty();
}

// The check the other way round: finds pin entries left behind by a scenario that is gone or
// renamed, which running the scenarios cannot show.
bool pinnedAreBundled(const AskingOrderPin& pin, const std::vector<Scenario>& scenarios, const std::string& dir) {
    std::set<std::string> bundled;
    for (const Scenario& scenario : scenarios) bundled.insert(keyOf(scenario.file));
    bool all = true;
    for (const auto& [file, runs] : pin.scenarios) {
        if (bundled.count(file)) continue;
        std::cout << file << ": pinned in " << dir << ", but not a bundled scenario\n";
        all = false;
    }
    return all;
}

int checkPin(const std::string& dir, const std::vector<Scenario>& scenarios, bool bundled, Platform& platform) {
    const AskingOrderPin pin = readPin(dir);
    // With files named, the other entries of the pin are expected, so the check for leftovers is
    // made only for the full set.
    bool same = !bundled || pinnedAreBundled(pin, scenarios, dir);
    // matchesPin stands before the &&, so the remaining scenarios still run and report after one
    // has differed.
    for (const Scenario& scenario : scenarios) same = matchesPin(scenario, pin, dir, platform) && same;
    if (!same) {
        std::cout << "If the change is meant to change what the game is asked, " << kRewritePin
                  << " rewrites the pin (drawl-sim asking-order --write " << dir << ").\n";
        return 1;
    }
    std::cout << scenarios.size() << " scenarios ask the game every call as pinned in " << dir << "\n";
    return 0;
}

void writeFile(const std::string& path, const std::string& header, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << header << text;
    // Covers a failed opening too: the stream is then already in a failed state, the writes do
    // nothing and flush() reports it.
    if (!out.flush()) throw std::runtime_error(path + ": cannot be written");
}

// Counts calls as asked, not as stored: a frame of 5 calls with a count of 60 adds 300.
uint64_t callsOf(const AskingOrderPin& pin) {
    uint64_t calls = 0;
    for (const auto& [file, runs] : pin.scenarios) {
        for (const FrameRun& run : runs) calls += run.count * pin.frames.at(run.frame).size();
    }
    return calls;
}

int writePin(const std::string& dir, const std::vector<Scenario>& scenarios, Platform& platform) {
    AskingOrderPin pin;
    for (const Scenario& scenario : scenarios) {
        std::FILE* file = scratchFile();
        AskingOrderRecorder recorder(file, keyOf(scenario.file));
        const bool ran = runObserved(scenario, recorder, platform);
        const std::string text = takeWritten(file);
        // Leaves before any pin file is touched, so a failed run keeps the old pin whole.
        if (!ran) return 1;
        // The frames come back as text, because the observer may have run in a child process whose
        // memory is gone. Reading them into one pin merges frames that several scenarios share,
        // and framesText can then use bases across scenarios.
        readPinText(text, scenario.file, pin);
    }
    // This and the other header lines begin with "#", which PinReader skips.
    const std::string made = std::string("# Written by ") + kRewritePin + " (drawl-sim asking-order --write); checked by the test sim.asking_order.\n";
    fs::create_directories(dir);
    writeFile(pinnedFramesFile(dir),
              "# Every distinct frame of the bundled scenarios, under a digest of its calls: the calls the plug-in\n"
              "# made of the host between two resumes of its script, in order, each with its arguments and without\n"
              "# the answers. A frame \"from\" another is that one changed: \"@ N -R\" drops R calls from its call N\n"
              "# on, and the \"+\" lines after it come in their place.\n" + made,
              framesText(pin));
    writeFile(pinnedScenariosFile(dir),
              "# Each bundled scenario's frames, in order: a frame of frames.txt and how many frames in a row asked it.\n" + made,
              scenariosText(pin));
    std::cout << "pinned " << callsOf(pin) << " calls of " << pin.scenarios.size() << " scenarios as " << pin.frames.size()
              << " distinct frames: " << fs::file_size(pinnedFramesFile(dir)) << " bytes in " << pinnedFramesFile(dir) << ", "
              << fs::file_size(pinnedScenariosFile(dir)) << " bytes in " << pinnedScenariosFile(dir) << "\n";
    return 0;
}

}  // namespace

int askingOrderCommand(const AskingOrderRequest& request, Platform& platform) {
    // No names means the bundled set. Writing needs that set, since the pin is made from the
    // scenarios run here alone and the others would drop out of it.
    const bool bundled = request.paths.empty();
    if (request.write && !bundled) return usageError("asking-order --write pins every bundled scenario: name no files");
    try {
        const std::optional<std::vector<Scenario>> scenarios = loadAll(bundled ? bundledScenarioFiles() : scenarioFiles(request.paths));
        // 2 stands for input that could not be used, like the catch below; 1 is left for a
        // difference or a failed run.
        if (!scenarios) return 2;
        return request.write ? writePin(request.dir, *scenarios, platform) : checkPin(request.dir, *scenarios, bundled, platform);
    } catch (const std::exception& error) {
        std::cerr << "drawl-sim: " << error.what() << "\n";
        return 2;
    }
}

}  // namespace sim
