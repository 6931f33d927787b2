// drawl-fuzz-seed: turns runs of scenarios (by the plug-in as shipped) into inputs for the
// host fuzzer, and checks that such an input replays its run exactly, on the shipped build and
// on the build without the frame cache, also when other runs came before it in the same
// process (the plug-in's state is put back between runs).
//
//   drawl-fuzz-seed record SCENARIO OUTPUT   write the input for SCENARIO's run
//   drawl-fuzz-seed check SCENARIO...        record each, then replay each; 1 on a difference
//   drawl-fuzz-seed replay INPUT             the lines an input makes each build ask for
#include <cstdio>
#include <fstream>
#include <iterator>
#include <iostream>
#include <string>
#include <vector>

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

bool record(const std::string& file, Recording& recording) {
    try {
        const sim::Scenario scenario = sim::loadScenarioFile(file);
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

int replayOne(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in) {
        std::cerr << file << ": cannot read the input\n";
        return 2;
    }
    for (const fuzz::PluginUnderTest& plugin : fuzz::linkedPlugins()) {
        std::cout << plugin.name << ": " << describe(replay(plugin, input)) << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    fuzz::prepareLinkedPlugins();
    if (args.size() == 3 && args[0] == "record") return recordOne(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "check") return check({args.begin() + 1, args.end()});
    if (args.size() == 2 && args[0] == "replay") return replayOne(args[1]);
    std::cerr << "usage: drawl-fuzz-seed record SCENARIO OUTPUT | check SCENARIO... | replay INPUT\n";
    return 2;
}
