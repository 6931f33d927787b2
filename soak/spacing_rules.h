// The least spacing each line family's trigger promises, checked on a run as it happens.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/run_observer.h"

namespace soak {

// The least spacing of one block's lines, made from its row in the trigger registry.
struct SpacingRule;

struct Violation {
    uint64_t frame = 0;
    std::string what;
};

// Every family the checker holds to a spacing, and the taunt pauses.
std::vector<std::string_view> checkedFamilies();
// The count key under which a family's checked gaps are kept.
std::string gapsKey(std::string_view family);

class SpacingChecker : public sim::RunObserver {
public:
    // `gameTimerStart`: the game timer at the script's start, from which some rests count.
    explicit SpacingChecker(uint32_t gameTimerStart) : gameTimerStart_(gameTimerStart) {}

    void nativeCalled(const sim::StandIn& host, uint64_t hash) override;
    void crtRandDrawn(const sim::StandIn& host, int32_t value) override;
    void speechRecorded(const sim::StandIn& host, const sim::SpeechEvent& event) override;

    const std::vector<Violation>& violations() const { return violations_; }
    // Lines heard per family and the gaps checked between them, taunt passes and pauses: what
    // the run exercised.
    const std::map<std::string, uint64_t>& counts() const { return counts_; }

private:
    struct Last {
        bool seen = false;
        uint32_t clockMs = 0;
        uint64_t frame = 0;
    };
    void violate(uint64_t frame, std::string what);
    void checkSpacing(const sim::SpeechEvent& event, const SpacingRule& rule);
    void checkTauntPass(const sim::StandIn& host);

    uint32_t gameTimerStart_;
    std::map<std::string, Last> last_;
    std::map<std::string, uint64_t> counts_;
    std::vector<Violation> violations_;
    // Taunts: a pass through the taunt body, and the pause it may have drawn.
    uint64_t lastTauntPassTick_ = UINT64_MAX;
    int randsSincePass_ = -1;  // -1: no pass waits for its draws
    bool pausing_ = false;
    uint32_t pauseStartMs_ = 0;
    uint32_t pauseMs_ = 0;
    uint64_t pauseFrame_ = 0;
};

}  // namespace soak
