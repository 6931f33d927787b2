// A progress line on standard error for runs long enough to wait for, redrawn in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "emulator/run_observer.h"

namespace sim {

// Runs shorter than this much game time end before anyone would wonder.
constexpr uint32_t kProgressAfterMs = 60000;

// True when standard error is a terminal: pipes and files get no progress line.
bool standardErrorIsTerminal();

// Attached to a run, it follows the stand-in's game time at the end of each frame.
class ProgressLine : public RunObserver {
public:
    ProgressLine(const std::string& label, uint64_t durationMs);  // the label is printed escaped
    ~ProgressLine();  // wipes the line, so the report starts on a clean one
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(uint64_t offsetMs);
    std::string frameEnded(const StandIn& host) override;

private:
    void draw(const std::string& text);

    std::string label_;
    uint64_t durationMs_;
    std::chrono::steady_clock::time_point nextDraw_;
    size_t drawnWidth_ = 0;
};

}  // namespace sim
