// drawl-soak: long runs through random worlds, checking that every line family keeps the
// least spacing its trigger promises. Each seed is its own world and its own freshly loaded
// plug-in, in a child process; a broken promise prints the seed and the frame to rerun.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/linux/linux_platform.h"
#include "scenario/scenario.h"
#include "soak/soak_world.h"
#include "soak/spacing_rules.h"

namespace {

// The defaults in this text are typed by hand, so a change to those in Options has to be repeated
// here.
const char* const kUsage = R"(usage: drawl-soak [--hours H] [--seeds N] [--first-seed S] [--jobs J] [--save DIR]
                  [--frame-ms MS] [--every-family]

Runs N random worlds (seeds S to S+N-1, default 1 to 8), each H hours of game time (default
0.25) at 60 frames a second, J at a time (default 8), each from a freshly loaded plug-in, and
checks the least spacing every line family's trigger promises: under fire 45 s, near misses
60 s, the engagement hold, the blizzard line's 30000 s of tick count, looting, unseen fire,
the angered hold, clothing, fight won, missed shots, pinned and psyching in cover; and that the
taunts pass through their body once a tick at most and never during a pause they drew.
A broken promise prints the seed and the frame. --save DIR writes each world as a scenario,
for drawl-sim run (with --trace OUT.jsonl, every call the plug-in made). --frame-ms MS runs with frames of MS instead of 60 a second (long
rests in few frames); --every-family fails unless every family had two lines in one world.
Exit status: 0 every promise kept, 1 one broken, unchecked or a run failed, 2 bad arguments.
)";

struct Options {
    double hours = 0.25;
    uint64_t seeds = 8;
    uint64_t firstSeed = 1;
    int jobs = 8;
    std::string saveDir;
    uint32_t frameMs = 0;       // 0: 60 frames a second
    bool everyFamily = false;   // fail unless every family had a gap checked
};

struct SeedOutcome {
    uint64_t seed = 0;
    std::string report;  // what the child wrote: counts, violations, errors
    bool ok = false;
};

// In the child: the world, the run, and the findings as lines of text.
std::string runSeed(uint64_t seed, const Options& options) {
    const nlohmann::json world = soak::soakScenario(seed, options.hours, options.frameMs);
    // Written before the world is parsed, so a world that parseScenario rejects is still on disk
    // to look at. DIR must exist already, since a file stream makes no directories.
    if (!options.saveDir.empty()) std::ofstream(options.saveDir + "/soak_seed_" + std::to_string(seed) + ".json") << world.dump(1);
    const sim::Scenario scenario = sim::parseScenario(world.dump(), "soak seed " + std::to_string(seed));
    soak::SpacingChecker checker(scenario.gameTimerStart);
    sim::RunOptions runOptions;
    runOptions.observers.push_back(&checker);
    const sim::RunResult result = sim::runLinkedPlugin(scenario, runOptions);
    std::ostringstream out;
    // Each record is one line whose first letter tells printOutcome what it holds. In C lines the
    // count comes before the family, since family names such as "taunt pauses" contain blanks.
    out << "F " << result.frames << "\n";
    for (const auto& [family, count] : checker.counts()) out << "C " << count << " " << family << "\n";
    for (const soak::Violation& v : checker.violations()) out << "V " << v.frame << " " << v.what << "\n";
    if (!result.error.empty()) out << "E " << result.error << "\n";
    return out.str();
}

// Holds the read end of the pipe and a process still to be reaped, so each Child must go through
// finish exactly once, which closes the one and reaps the other.
struct Child {
    pid_t pid;
    int fd;
    uint64_t seed;
};

Child startSeed(uint64_t seed, const Options& options) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    // Buffered output goes out before the fork, or the child would start with a copy of it and
    // could print it again.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string text;
        try {
            text = runSeed(seed, options);
        } catch (const std::exception& error) {
            text = std::string("E the world of this seed is not a valid scenario: ") + error.what() + "\n";
        }
        const bool sent = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // _exit skips the exit handlers and static destructors copied from the parent. Status 3
        // marks a report that did not get through whole.
        _exit(sent ? 0 : 3);
    }
    // The read loop in finish sees the end of the pipe only when no process holds a write end.
    // Closing the parent's copy before the next fork also keeps it out of later children.
    close(fds[1]);
    return {pid, fds[0], seed};
}

SeedOutcome finish(const Child& child) {
    std::string text;
    char buffer[4096];
    // Reading to the end comes before waitpid: a child whose report overfills the pipe blocks in
    // write until someone reads, so waiting for its exit first would leave both processes stuck.
    for (ssize_t n; (n = read(child.fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(child.fd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A crash ends here too, as WIFEXITED is false for a child killed by a signal. The number
    // shown is the raw wait status, so an exit code of 3 reads as 768.
    if (!exited) text += "E the run's child process ended with status " + std::to_string(status) + "\n";
    return {child.seed, text, exited && text.find("\nV ") == std::string::npos && text.find("\nE ") == std::string::npos};
}

// An option that needs a value but comes last fails its hasValue test and drops through to the
// final else. Text that is not a number reads as 0, which the closing check refuses for hours,
// seeds and jobs but lets stand for the first seed and the frame length.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--hours" && hasValue) options.hours = std::atof(argv[++i]);
        else if (arg == "--seeds" && hasValue) options.seeds = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--first-seed" && hasValue) options.firstSeed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--jobs" && hasValue) options.jobs = std::atoi(argv[++i]);
        else if (arg == "--save" && hasValue) options.saveDir = argv[++i];
        else if (arg == "--frame-ms" && hasValue) options.frameMs = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (arg == "--every-family") options.everyFamily = true;
        else return false;
    }
    // A negative --frame-ms has wrapped round in the cast, so -1 arrives as 4294967295 and fails
    // the upper limit.
    return options.hours > 0 && options.hours <= 168 && options.seeds > 0 && options.jobs > 0 && options.frameMs <= 60000;
}

void printOutcome(const SeedOutcome& o, const Options& options, std::map<std::string, uint64_t>& totals, uint64_t& frames) {
    std::istringstream lines(o.report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("F ", 0) == 0) frames += std::stoull(line.substr(2));
        if (line.rfind("C ", 0) == 0) {
            std::istringstream fields(line.substr(2));
            uint64_t count = 0;
            fields >> count;
            std::string family;
            std::getline(fields >> std::ws, family);
            totals[family] += count;
        }
        if (line.rfind("V ", 0) == 0) {
            // For "V 812 text" the search from index 2 finds the blank at index 5, so the frame is
            // the three characters 812 and the rest is the message.
            const size_t space = line.find(' ', 2);
            const std::string frames = options.frameMs ? " --frame-ms " + std::to_string(options.frameMs) : "";
            std::cout << "BROKEN seed " << o.seed << ", frame " << line.substr(2, space - 2) << ": " << line.substr(space + 1)
                      << "\n    rerun: drawl-soak --first-seed " << o.seed << " --seeds 1 --hours " << options.hours << frames
                      << " --save DIR, then drawl-sim run DIR/soak_seed_" << o.seed << ".json --trace OUT.jsonl\n";
        }
        if (line.rfind("E ", 0) == 0) std::cout << "FAILED seed " << o.seed << ": " << line.substr(2) << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "drawl-soak: bad arguments\n" << kUsage;
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<Child> running;
    std::vector<SeedOutcome> outcomes;
    for (uint64_t seed = options.firstSeed; seed < options.firstSeed + options.seeds; ++seed) {
        // With all slots full the parent waits for the oldest child, even if a younger one is done
        // already. That keeps outcomes in seed order: with 8 jobs from seed 1, seed 9 starts once
        // seed 1 is read and reaped.
        if (static_cast<int>(running.size()) == options.jobs) {
            outcomes.push_back(finish(running.front()));
            running.erase(running.begin());
        }
        running.push_back(startSeed(seed, options));
    }
    for (const Child& child : running) outcomes.push_back(finish(child));

    std::map<std::string, uint64_t> totals;
    uint64_t frames = 0;
    bool allKept = true;
    for (const SeedOutcome& o : outcomes) {
        printOutcome(o, options, totals, frames);
        allKept = allKept && o.ok;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak: %llu worlds, %.1f simulated hours, %llu frames in %.1f s\n", static_cast<unsigned long long>(options.seeds),
                static_cast<double>(options.seeds) * options.hours, static_cast<unsigned long long>(frames), seconds);
    for (const auto& [family, count] : totals) std::printf("   %-18s %llu\n", family.c_str(), static_cast<unsigned long long>(count));
    for (std::string_view family : soak::checkedFamilies()) {
        // Gaps are counted inside one world, so one line in each of eight worlds can give a count
        // of 8 and still no gap. The lookup inserts a zero for a missing key, so it has to stay
        // below the loop that prints the totals.
        if (!options.everyFamily || totals[soak::gapsKey(family)] > 0) continue;
        std::printf("soak: no two %.*s lines came in one world, so their spacing went unchecked\n",
                    static_cast<int>(family.size()), family.data());
        allKept = false;
    }
    std::printf("soak: %s\n", allKept ? "every spacing kept" : "a promise was broken or went unchecked");
    return allKept ? 0 : 1;
}
