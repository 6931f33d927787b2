// drawl-sim's command line: the commands and their options, in one place.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "scenario/printable.h"
#include "scenario/scenario_checks.h"
#include "sim/commands.h"

namespace sim {

namespace {

// Printed as it stands. The option and command tables below are separate from it, so a new entry
// there needs its lines here by hand.
const char* const kUsage = R"(usage: drawl-sim run [--svg OUT.svg] [--trace OUT.jsonl [--trace-from MS] [--trace-to MS]] FILE...
       drawl-sim run FILE... --why LINE [--from MS] [--to MS]
       drawl-sim replay [--by-question] [--from MS] [--svg OUT.svg] [--trace OUT.jsonl] [--why LINE [--to MS]] FILE...
       drawl-sim list [FILE...]
       drawl-sim lines [LINE [FILE...]]
       drawl-sim triggers [FILE...]
       drawl-sim rests
       drawl-sim coverage [FILE...]
       drawl-sim asking-order [--write] DIR [FILE...]
       drawl-sim --help

run    Runs each scenario FILE (or every .json file under a folder) against a freshly loaded
       drawl plug-in through the stand-in host, frame by frame at 60 frames a second, prints
       the lines the player said (game time since the start, game timer, tick count, frame,
       tick, line, voice, speech record) and whether each expectation was met. A run of
       more than a minute of game time shows its progress on standard error when that is a
       terminal.
replay Runs the drawl plug-in against a recording of a player's game (.drawlrec, made by
       drawl-record.asi or drawl-sim-record; a recording in several files takes them all, in
       order): every call the plug-in makes must be the recorded one (the function and its
       arguments, pointers as the place they lead to), and is answered as the game answered
       it, both clocks and rand() included. Prints the lines said as run does (game time since
       the recording's first keyframe; a frame is one resume of the script). At the first call
       that differs it prints the frame, the game time, the call's number, the recorded call
       against the asked one and the calls just before. Peds are named by handle, and by
       model once the plug-in has asked it, as in 'ped 0x104 (model 0x...)'. Options as for
       run; --from MS starts at the last keyframe at or before MS (and --why's window with
       it): the Linux build takes the plug-in's state up from it, drawl-sim.exe starts only at
       the recording's start. A recording from another drawl version says so and replays all
       the same. Exit status: 0 every call as recorded to the recording's end, or to the last
       whole chunk of a file cut short (a game that crashed leaves one; a note says where it
       ends); 1 a call differs or the run failed; 2 no recording, unreadable, or damaged (the
       chunks before the damaged one are replayed first, and a note names it).
       --by-question, for a plug-in changed since the recording: each question is answered
       from the recording's answers to the same question in the same frame (the stretch
       between two waits), random draws, rand() and tick counts by their order in the frame;
       a question never answered there is answered zero (a tick count by the frame's clock).
       It lists each such question with how often it was asked, says where the plug-in's waits
       no longer line up with the recording's, and marks the result approximate.
list   Prints each scenario file (the bundled ones under scenarios/ by default) with its
       one-line title.
lines  Prints every line the plug-in can say, with its family and the trigger that says it.
       With LINE: what each block that says it needs, as `triggers` prints it. Linux build only.
triggers
       Runs each FILE (every bundled scenario by default) with every test of every trigger
       watched and prints, block by block in the tick's order, what each needs in the words
       of the scenario files: its lines, rests and draws, each test in asking order and a
       scenario to start from, as Markdown (docs/triggers.md is its output). Linux build only.
rests  Prints every rest, dwell, hold and pause of the triggers: its trigger, the clock it
       is kept on (game timer or tick count) and its length.
coverage
       Runs each FILE (every bundled scenario by default) and prints, for every line the
       plug-in can say and every block that can say it, the scenarios that make it come,
       then those no scenario makes (exit status 1 when there are any). Linux build only.
asking-order
       Runs each FILE (every bundled scenario by default) and compares every call the
       plug-in makes of the host (the function and its arguments, in order, without the
       answers) with the pin in folder DIR; at the first call that differs it prints the
       frame, the game time, the call's number, the pinned call against the asked one and
       the calls just before (exit status 1). With --write it runs every bundled scenario
       and writes the pin afresh (tools/update-asking-order.sh does that for tests/asking_order).

Options of run:
  --svg OUT.svg        draws the run's timeline as an SVG picture; with several files OUT
                       is a folder and each picture is named after its scenario
  --trace OUT.jsonl    writes every game-function call, wait and speech request as JSON Lines
                       ("-" for standard output; the report then goes to standard error)
  --trace-from MS      keeps only records from MS of game time on (ms since the start)
  --trace-to MS        keeps only records up to MS of game time
  --why LINE           after each report, for every block that can say LINE, each tick
                       where its answer changes: the first test of the trigger that held
                       the line back (for a scan, the ped or pair that got furthest), or
                       that it was asked for. Linux build only
  --from MS, --to MS   keep --why to a window of game time (ms since the start)
An output onto a scenario file (on Linux also the file standard input reads), or two
outputs onto one file, is refused before anything is written; so is an option given twice,
or - named twice. A --trace-from or --from after a file's last frame refuses that file.

A scenario is a JSON object:
  name, description, duration_ms        what it is and how long it runs (game ms)
  clock {game_timer_start, tick_count_start}, frame_ms [17,17,16], speech_ms 2500,
    speech_starts next_frame|at_request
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

Exit status: 0 every expectation met, 1 one missed or a run failed, 2 bad file or argument
(the worst of all files; a bad file is reported and the others still run).
)";

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// The whole text must be a number that fits 32 bits: "", "-5", "100ms" and 4294967296 fail.
// "100ms" still leaves 100 in `ms`, so callers have to go by the result.
bool readMs(const std::string& text, uint32_t& ms) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    return error == std::errc() && end == text.data() + text.size();
}

// --- The options of `run` that take a value: each returns an error message, empty when fine.

std::string takeSvg(const std::string& value, RunRequest& request) {
    // "-" stands for standard output with --trace, but here the name may be that of a folder, so
    // it is refused.
    if (value == "-") return "--svg needs a file or folder name";
    request.svgPath = value;
    return {};
}

std::string takeTrace(const std::string& value, RunRequest& request) {
    request.tracePath = value;
    return {};
}

// Whether the window's ends are in order is left to runMain, since --trace-to may come before or
// after this.
std::string takeTraceFrom(const std::string& value, RunRequest& request) {
    return readMs(value, request.watch.traceWindow.fromMs) ? "" : "--trace-from needs a number of ms, got '" + value + "'";
}

std::string takeTraceTo(const std::string& value, RunRequest& request) {
    return readMs(value, request.watch.traceWindow.toMs) ? "" : "--trace-to needs a number of ms, got '" + value + "'";
}

std::string takeWhy(const std::string& value, RunRequest& request) {
    // Looked up while the options are read, so a misspelt line ends the command before anything
    // runs, with a suggestion from lineSuggestion.
    request.why.line = findCatalogueLine(value);
    if (request.why.line) return {};
    return "--why: " + quotedText(value) + " is not a line the plug-in can say" + lineSuggestion(value) +
           " (see drawl-sim lines)";
}

std::string takeWhyFrom(const std::string& value, RunRequest& request) {
    // Says that a window was asked for, apart from its bounds, whose values alone would not tell.
    request.why.windowGiven = true;
    return readMs(value, request.why.window.fromMs) ? "" : "--from needs a number of ms, got '" + value + "'";
}

std::string takeWhyTo(const std::string& value, RunRequest& request) {
    request.why.windowGiven = true;
    // Read into a variable of its own, so the window's end is set only from a number that was read
    // whole.
    uint32_t ms = 0;
    if (!readMs(value, ms)) return "--to needs a number of ms, got '" + value + "'";
    request.why.window.toMs = ms;
    return {};
}

// Ties an option's name to the function that stores its value in the request and returns the error
// text.
struct ValueOption {
    const char* name;
    std::string (*take)(const std::string& value, RunRequest& request);
};

// `run` and `replay` both look options up here, so an entry added is taken by both; replay handles
// --from itself.
constexpr ValueOption kRunOptions[] = {
    {"--svg", takeSvg},
    {"--trace", takeTrace},
    {"--trace-from", takeTraceFrom},
    {"--trace-to", takeTraceTo},
    {"--why", takeWhy},
    {"--from", takeWhyFrom},
    {"--to", takeWhyTo},
};

// Matches whole words: "--svg=x.svg" is not found and ends up as an unknown option. Null also
// stands for a file name, so the caller has to tell the two apart.
const ValueOption* runOption(const std::string& arg) {
    for (const ValueOption& option : kRunOptions) {
        if (arg == option.name) return &option;
    }
    return nullptr;
}

// Reads all words first and checks how they fit together afterwards, because options and files may
// come in any order.
int runMain(const std::vector<std::string>& args, Platform& platform) {
    RunRequest request;
    bool windowed = false;
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Remembered apart from the window, whose numbers don't show whether they were given.
        windowed = windowed || arg == "--trace-from" || arg == "--trace-to";
        if (const ValueOption* option = runOption(arg)) {
            // The second would silently win over the first.
            if (!given.insert(arg).second) return usageError(arg + " is given twice: give it once");
            if (i + 1 >= args.size()) return usageError(arg + " needs a value");
            // The word after the option is its value whatever it begins with, which is what lets
            // "--trace -" through; ++i keeps it from being read again as an option or a file.
            const std::string error = option->take(args[++i], request);
            if (!error.empty()) return usageError(error);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else {
            // A lone "-" gets here as well, since the test above wants more than one character; it
            // names standard input.
            request.paths.push_back(arg);
        }
    }
    if (request.paths.empty()) return usageError("run needs at least one scenario file");
    if (std::count(request.paths.begin(), request.paths.end(), "-") > 1) {
        return usageError("- is named twice: standard input holds one scenario and is read once");
    }
    if (windowed && request.tracePath.empty()) return usageError("--trace-from and --trace-to need --trace");
    // Equal ends are allowed and leave a window of a single millisecond.
    if (request.watch.traceWindow.fromMs > request.watch.traceWindow.toMs) return usageError("--trace-from lies after --trace-to");
    // `error` lives just for this statement; checkWhyRequest fills it when it turns the request
    // down.
    if (std::string error; !checkWhyRequest(request.why, platform, error)) return usageError(error);
    // Waits for the check above, and for a line to be there, as the pointer is followed here.
    if (request.why.line) request.watch.whyBlocks = whyBlocksOf(*request.why.line);
    return runCommand(request, platform);
}

// The platform goes unnamed because listing runs nothing; the parameter stays so that the function
// fits Command::main.
int listMain(const std::vector<std::string>& args, Platform&) {
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') return usageError("unknown option '" + arg + "'");
    }
    return listCommand(args);
}

// The first word is a line and the rest are files: "lines LINE a.json" passes LINE and one file.
// args[0] is read only after the empty case has returned.
int linesMain(const std::vector<std::string>& args, Platform& platform) {
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') return usageError("unknown option '" + arg + "'");
    }
    if (args.empty()) return linesCommand();
    return lineReferenceCommand(args[0], {args.begin() + 1, args.end()}, platform);
}

// Files are optional and go on as given, an empty list included; the same holds for coverageMain.
int triggersMain(const std::vector<std::string>& args, Platform& platform) {
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') return usageError("unknown option '" + arg + "'");
    }
    return triggersCommand(args, platform);
}

// Refuses files as well as options, since the rests are printed without running a scenario.
int restsMain(const std::vector<std::string>& args, Platform&) {
    if (!args.empty()) return usageError("rests takes no arguments");
    return restsCommand();
}

int coverageMain(const std::vector<std::string>& args, Platform& platform) {
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') return usageError("unknown option '" + arg + "'");
    }
    return coverageCommand(args, platform);
}

// The first word that is no option is the pin's folder, the later ones are scenario files, and
// --write may stand anywhere. "DIR a.json --write" is read without complaint here and turned down
// by askingOrderCommand, which pins the full set or nothing.
int askingOrderMain(const std::vector<std::string>& args, Platform& platform) {
    AskingOrderRequest request;
    for (const std::string& arg : args) {
        if (arg == "--write") request.write = true;
        else if (arg.size() > 1 && arg[0] == '-') return usageError("unknown option '" + arg + "'");
        else if (request.dir.empty()) request.dir = arg;
        else request.paths.push_back(arg);
    }
    if (request.dir.empty()) return usageError("asking-order needs the pin's folder");
    return askingOrderCommand(request, platform);
}

// One number serves twice: where the replay starts and where the window of --why begins. Unlike
// takeWhyFrom it leaves windowGiven alone, so --from can be used without --why.
std::string takeReplayFrom(const std::string& value, ReplayRequest& request) {
    if (!readMs(value, request.fromMs)) return "--from needs a number of ms, got '" + value + "'";
    request.run.why.window.fromMs = request.fromMs;
    return {};
}

// Fills the RunRequest inside the ReplayRequest, so the option functions of `run` work here
// unchanged.
int replayMain(const std::vector<std::string>& args, Platform& platform) {
    ReplayRequest request;
    // A reference, not a copy: what the options store through it must be in `request` when it is
    // handed on.
    RunRequest& run = request.run;
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const ValueOption* option = runOption(arg);
        // Options with a value go in here and may be given once; --by-question has none, and
        // repeating it changes nothing.
        if (option || arg == "--from") {
            if (!given.insert(arg).second) return usageError(arg + " is given twice: give it once");
            if (i + 1 >= args.size()) return usageError(arg + " needs a value");
            const std::string& value = args[++i];
            // --from is in the table of `run` too, so it has to be singled out by name, or
            // takeWhyFrom would take it and the replay's own start would stay unset.
            const std::string error = option && arg != "--from" ? option->take(value, run) : takeReplayFrom(value, request);
            if (!error.empty()) return usageError(error);
        } else if (arg == "--by-question") {
            request.byQuestion = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else {
            run.paths.push_back(arg);
        }
    }
    if (run.paths.empty()) return usageError("replay needs a recording file");
    if (run.paths.size() > 1) return usageError("replay takes one recording file: a recording is one file");
    // `given` already knows which options were used, so no flag like runMain's `windowed` is
    // needed.
    if ((given.count("--trace-from") || given.count("--trace-to")) && run.tracePath.empty()) {
        return usageError("--trace-from and --trace-to need --trace");
    }
    if (std::string error; !checkWhyRequest(run.why, platform, error)) return usageError(error);
    if (run.why.line) run.watch.whyBlocks = whyBlocksOf(*run.why.line);
    return replayCommand(request, platform);
}

// `main` gets the words after the command's name, and what it returns becomes the result of
// runnerMain.
struct Command {
    const char* name;
    int (*main)(const std::vector<std::string>& args, Platform& platform);
};

constexpr Command kCommands[] = {
    {"run", runMain},
    {"replay", replayMain},
    {"list", listMain},
    {"lines", linesMain},
    {"triggers", triggersMain},
    {"rests", restsMain},
    {"coverage", coverageMain},
    {"asking-order", askingOrderMain},
};

}  // namespace

// Returns the exit status for a bad argument, so a caller can print the message and leave in one
// statement.
int usageError(const std::string& message) {
    // The message may hold file names, and files may be named anything.
    std::cerr << "drawl-sim: " << printable(message) << "\n" << "Try 'drawl-sim --help'.\n";
    return 2;
}

int runnerMain(int argc, char** argv, Platform& platform) {
    // Leaves out argv[0], the program's own name, so args[0] is the command.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Nothing was asked for, so the usage goes to standard error with status 2; help that was
    // asked for goes to standard output with 0.
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    // Help wins wherever it stands: "run a.json --help" prints the usage and runs nothing. The
    // bare word "help" counts only as the first word, so a file of that name can still be given to
    // a command.
    for (const std::string& arg : args) {
        if (isHelp(arg) || args[0] == "help") {
            std::cout << kUsage;
            return 0;
        }
    }
    for (const Command& command : kCommands) {
        // The name must match in full, and the command gets a list of its own without it.
        if (args[0] == command.name) return command.main({args.begin() + 1, args.end()}, platform);
    }
    return usageError("unknown command '" + args[0] + "'");
}

}  // namespace sim
