// drawl-sim's command line.
#include <iostream>
#include <string>
#include <vector>

#include "emulator/coverage.h"
#include "emulator/runner.h"
#include "emulator/why_report.h"

namespace sim {

namespace {

const char* const kUsage = R"(usage: drawl-sim run [--trace] FILE...
       drawl-sim run FILE... --why LINE [--from MS] [--to MS]
       drawl-sim coverage [FILE...]
       drawl-sim --help

Runs each scenario FILE against a freshly loaded drawl plug-in through the stand-in host,
frame by frame at 60 frames a second, prints the lines the player said (game time since the
start, game timer, tick count, frame, tick, line, voice, speech record) and whether each
expectation was met.

  --trace   also print every game function the plug-in called, before each line
  --why LINE
            after each report, for every block that can say LINE, each tick where its
            answer changes: the first test of the trigger that stopped the line (for a
            scan, the ped or pair that got furthest), or that it was asked for; --from
            and --to keep a window of game time in ms since the start (Linux build only)

coverage runs FILEs (by default every bundled scenario) and prints, for every line the
plug-in can say and every block that can say it, the scenarios that make it come, then
those no scenario makes (Linux build only; exit status 1 on any).

A scenario is a JSON object:
  name, description, duration_ms        what it is and how long it runs (game ms)
  clock {game_timer_start, tick_count_start}, frame_ms [17,17,16], speech_ms 2500
  game_random {mode seeded|low|high|fixed, seed, value, queue}, crt_rand {queue}
  player {...}, peds [{id, pos [x,y,z], group, model, dead, health, in_combat,
    combat_with [ids], shooting, sees [ids], in_cover, weapons {"0": hash}, ...}]
  vehicles [{id, speed, pos}]
  world {wind, money, mission_flag, standing, wanted_level, interior_scene,
    pressed {"0": [controls], "2": [...]}, disabled {...}, bullets [[x,y,z]], ...}
  faults {null_results ["0x..."], unknown_natives ["0x..."], null_global, ped_count}
  timeline [{at_ms, player, peds {id: {...}}, world, add_peds, remove_peds, ...}]
  expect [{line ("*" for any), count | min/max, from_ms, to_ms, voice, record,
    same_tick_as, min_gap_ms, max_gap_ms, note}]
Hashes (groups, models, weapons, controls) are names, numbers or "0x..." texts.
Unknown fields are errors. The full format is in docs/scenarios.md.

Exit status: 0 every expectation met, 1 one missed or a run failed, 2 bad file or argument.
)";

// Returns the status for a bad argument, so a caller can report and leave in one statement. The
// message goes to standard error, which keeps standard output for the reports.
int usageError(const std::string& message) {
    std::cerr << "drawl-sim: " << message << "\n" << "Try 'drawl-sim --help'.\n";
    return 2;
}

}  // namespace

// Works in three stages: read every argument, load every file, then run the scenarios in the order
// given. Nothing runs until the first two stages have passed, so status 2 means that no scenario
// was started.
int runnerMain(int argc, char** argv, Platform& platform) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("missing command");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (args[0] == "coverage") {
        // Coverage takes file names only, so an argument such as --help is refused here too. A
        // lone "-" has length 1 and passes as a file name.
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i].size() > 1 && args[i][0] == '-') return usageError("unknown option '" + args[i] + "'");
        }
        return coverageMain({args.begin() + 1, args.end()}, platform);
    }
    if (args[0] != "run") return usageError("unknown command '" + args[0] + "'");
    RunOptions options;
    std::vector<std::string> files;
    WhyRequest why;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--trace") options.trace = true;
        else if (std::string whyError; const int taken = takeWhyOption(args, i, why, whyError)) {
            if (taken < 0) return usageError(whyError);
        }
        else if (args[i] == "--help" || args[i] == "-h") {
            // Arguments are read from the left: help wins over files already collected, but an
            // unknown option before it has already ended the command with status 2.
            std::cout << kUsage;
            return 0;
        } else if (args[i].size() > 1 && args[i][0] == '-') return usageError("unknown option '" + args[i] + "'");
        else files.push_back(args[i]);
    }
    if (files.empty()) return usageError("run needs at least one scenario file");
    // Checked only after the loop, since the parts of one request may be spread over the command
    // line.
    if (std::string whyError; !checkWhyRequest(why, platform, whyError)) return usageError(whyError);
    if (why.line) options.whyBlocks = whyBlocksOf(*why.line);

    std::vector<Scenario> scenarios;
    // One bad file does not end the loading: each is reported, so a single call shows them all,
    // and the flag then stops the command before the first run.
    bool bad = false;
    for (const std::string& file : files) {
        try {
            scenarios.push_back(loadScenarioFile(file));
        } catch (const ScenarioError& error) {
            std::cerr << "drawl-sim: " << file << ": " << error.path << ": " << error.what() << "\n";
            bad = true;
        } catch (const std::exception& error) {
            std::cerr << "drawl-sim: " << file << ": " << error.what() << "\n";
            bad = true;
        }
    }
    if (bad) return 2;

    // A missed expectation does not stop the scenarios after it. With three files of which the
    // second misses one, all three are still reported and the status is 1.
    bool allPassed = true;
    for (const Scenario& scenario : scenarios) {
        const RunResult result = platform.run(scenario, options);
        if (!printReport(std::cout, scenario, result, options.trace)) allPassed = false;
        if (why.line) printWhy(std::cout, *why.line, result, why.window);
        // Flushed per scenario, so a finished report is out before the next run starts.
        std::cout.flush();
    }
    return allPassed ? 0 : 1;
}

}  // namespace sim
