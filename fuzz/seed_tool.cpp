// drawl-fuzz-seed: turns runs of scenarios (by the plug-in as shipped) into inputs for the
// host fuzzer, and checks that such an input replays its run exactly, on the shipped build and
// on the build without the frame cache, also when other runs came before it in the same
// process (the plug-in's state is put back between runs).
//
//   drawl-fuzz-seed record SCENARIO OUTPUT   write the input for SCENARIO's run
//   drawl-fuzz-seed check SCENARIO...        record each, then replay each; 1 on a difference
//   drawl-fuzz-seed replay INPUT             the lines an input makes each build ask for
//   drawl-fuzz-seed reach PATH...            the lines the inputs (files, or folders of them)
//                                            make each build ask for; 1 when one comes from none
//
// A SCENARIO written FILE@MS is recorded with frames of MS milliseconds in place of its own:
// a run longer than the fuzz host's frames would lose the lines of its end.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "emulator/line_catalogue.h"
#include "scenario/scenario.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/input_answers.h"
#include "fuzz/linked_plugin.h"
#include "fuzz/plugin_state.h"
#include "fuzz/scenario_answers.h"


namespace {

struct Recording {
    std::vector<uint8_t> input;
    fuzz::RunLog log;
};

// FILE or FILE@MS.
sim::Scenario loadSeedScenario(const std::string& seed) {
    const size_t at = seed.rfind('@');
    if (at == std::string::npos) return sim::loadScenarioFile(seed);
    const std::string frameMs = seed.substr(at + 1);
    const bool digits = !frameMs.empty() && frameMs.size() < 6 &&
                        std::all_of(frameMs.begin(), frameMs.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoul(frameMs) == 0) {
        throw std::runtime_error("the frame length after @ is not a whole number of milliseconds from 1 to 99999");
    }
    sim::Scenario scenario = sim::loadScenarioFile(seed.substr(0, at));
    scenario.frameMs = {static_cast<uint32_t>(std::stoul(frameMs))};
    return scenario;
}

bool record(const std::string& file, Recording& recording) {
    try {
        const sim::Scenario scenario = loadSeedScenario(file);
        fuzz::restorePluginState();
        const fuzz::PluginUnderTest& shipped = fuzz::linkedPlugins()[0];
        fuzz::ScenarioAnswers answers(scenario, shipped);
        fuzz::FuzzHost host;
        recording.log = host.run(shipped, answers);
        if (!answers.error().empty()) {
            std::cerr << file << ": the stand-in failed the run: " << answers.error() << "\n";
            return false;
        }
        recording.input = answers.input();
        return true;
    } catch (const std::exception& error) {
        std::cerr << file << ": " << error.what() << "\n";
        return false;
    }
}

fuzz::RunLog replay(const fuzz::PluginUnderTest& plugin, const std::vector<uint8_t>& input) {
    fuzz::restorePluginState();
    fuzz::InputAnswers answers(input.data(), input.size());
    fuzz::FuzzHost host;
    return host.run(plugin, answers);
}

std::string describe(const fuzz::RunLog& log) {
    std::string text = std::to_string(log.frames) + " frames, " + std::to_string(log.ticks) + " ticks:";
    for (const fuzz::SpokenLine& line : log.lines) {
        text += " " + line.line + "@" + std::to_string(line.tick) + (line.second ? "(second)" : "");
    }
    return text;
}

int recordOne(const std::string& file, const std::string& output) {
    Recording recording;
    if (!record(file, recording)) return 2;
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(recording.input.data()), static_cast<std::streamsize>(recording.input.size()));
    if (!out) {
        std::cerr << output << ": cannot write the input\n";
        return 2;
    }
    std::cout << output << ": " << recording.input.size() << " bytes, " << describe(recording.log) << "\n";
    return 0;
}

int check(const std::vector<std::string>& files) {
    std::vector<Recording> recordings(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!record(files[i], recordings[i])) return 2;
    }
    int status = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        for (const fuzz::PluginUnderTest& plugin : fuzz::linkedPlugins()) {
            const std::string difference = fuzz::firstDifference(recordings[i].log, replay(plugin, recordings[i].input));
            std::cout << (difference.empty() ? "same" : "DIFFERENT") << " on " << plugin.name << ": " << files[i] << " ("
                      << recordings[i].input.size() << " bytes)\n";
            if (!difference.empty()) {
                std::cout << "  recorded against replayed: " << difference << "\n";
                status = 1;
            }
        }
    }
    return status;
}

bool readInput(const std::string& file, std::vector<uint8_t>& input) {
    std::ifstream in(file, std::ios::binary);
    input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.eof() || in) return true;
    std::cerr << file << ": cannot read the input\n";
    return false;
}

int replayOne(const std::string& file) {
    std::vector<uint8_t> input;
    if (!readInput(file, input)) return 2;
    for (const fuzz::PluginUnderTest& plugin : fuzz::linkedPlugins()) {
        std::cout << plugin.name << ": " << describe(replay(plugin, input)) << "\n";
    }
    return 0;
}

// The files named, and those in the folders named, each folder's in the order of their names.
std::vector<std::string> inputFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (!std::filesystem::is_directory(path)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> inFolder;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (entry.is_regular_file()) inFolder.push_back(entry.path().string());
        }
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

int reach(const std::vector<std::string>& paths) {
    const std::vector<std::string> files = inputFiles(paths);
    std::vector<std::vector<uint8_t>> inputs(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!readInput(files[i], inputs[i])) return 2;
    }
    int status = 0;
    for (const fuzz::PluginUnderTest& plugin : fuzz::linkedPlugins()) {
        std::set<std::string> heard;
        for (const std::vector<uint8_t>& input : inputs) {
            for (const fuzz::SpokenLine& line : replay(plugin, input).lines) heard.insert(line.line);
        }
        const std::vector<std::string_view> unheard = fuzz::linesNotHeard(heard);
        std::cout << plugin.name << ": " << heard.size() << " of the plug-in's " << sim::catalogueLines().size()
                  << " lines from " << inputs.size() << " inputs\n";
        for (const std::string_view line : unheard) std::cout << "  no input makes " << line << " come\n";
        if (!unheard.empty()) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    fuzz::prepareLinkedPlugins();
    if (args.size() == 3 && args[0] == "record") return recordOne(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "check") return check({args.begin() + 1, args.end()});
    if (args.size() == 2 && args[0] == "replay") return replayOne(args[1]);
    if (args.size() >= 2 && args[0] == "reach") return reach({args.begin() + 1, args.end()});
    std::cerr << "usage: drawl-fuzz-seed record SCENARIO[@MS] OUTPUT | check SCENARIO[@MS]... | replay INPUT | reach PATH...\n";
    return 2;
}
