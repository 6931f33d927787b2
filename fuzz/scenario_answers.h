// Turns a run of a scenario into a fuzz input: every answer the fuzz host needs is asked of
// the stand-in's simulated world, given to the plug-in, and written down in the input's
// spelling, so that the input replays exactly that run.
#pragma once

#include <cstdint>
#include <vector>

#include "scenario/scenario.h"
#include "emulator/stand_in.h"
#include "fuzz/fuzz_host.h"

namespace fuzz {

class ScenarioAnswers : public AnswerSource {
public:
    ScenarioAnswers(const sim::Scenario& scenario, const PluginUnderTest& plugin);

    RunStart start() override;
    bool beginFrame(const FrameContext& context, FrameSteps& steps) override;
    void endFrame() override;
    Cells answer(const Question& question, const std::vector<uint64_t>& args, const Cells* earlier) override;
    PedList pedList(int32_t capacity, const PedList* earlier) override;
    Cells global(int32_t index, const Cells* earlier) override;
    int32_t crtRand() override;
    void effect(const std::vector<uint64_t>& args, uint64_t hash) override;

    // The input, once the run is over.
    std::vector<uint8_t> input() const;
    // What went wrong in the stand-in, if anything.
    const std::string& error() const { return standIn_.error(); }

private:
    // One frame's answers, spelt twice: all of them, and only those an input that carries
    // earlier answers over still needs.
    struct Frame {
        uint8_t control = 0;
        std::vector<uint32_t> jumps;
        OutputStream all;
        OutputStream fresh;
        bool carries = true;  // every answer asked again equals the earlier one
    };

    Cells call(uint64_t hash, const std::vector<uint64_t>& args);
    void note(const std::vector<uint8_t>& spelt, bool repeated, bool same);

    const sim::Scenario& scenario_;
    sim::StandIn standIn_;
    std::vector<int32_t> pool_;
    OutputStream header_;
    std::vector<Frame> frames_;
    uint64_t lastOffsetMs_ = 0;
};

}  // namespace fuzz
