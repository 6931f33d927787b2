#include "soak/spacing_rules.h"

#include <string_view>

#include "core/trigger_registry.h"
#include "emulator/stand_in.h"
#include "host/game_functions.h"

namespace soak {

// The least spacing between two lines of one block, on the clock its trigger rests by, as
// the block's row in the trigger registry promises it.
struct SpacingRule {
    std::string_view family;
    const registry::Block* block;
    registry::Clock clock;
    uint32_t leastMs;
    bool alsoFromStart;
    std::string_view promise;
};

namespace {

// A fresh stamp after a line comes no earlier than the next tick, and the soak's frames at 60
// a second last at least this long.
constexpr uint32_t kShortestFrameMs = 16;

SpacingRule ruleOf(const registry::Block& row) {
    const registry::Spacing& spacing = row.spacing;
    uint32_t leastMs = static_cast<uint32_t>(spacing.extraMs) + static_cast<uint32_t>(spacing.extraFrames) * kShortestFrameMs;
    registry::Clock clock = spacing.clock;
    for (const registry::Rest& rest : row.rests) {
        if (rest.name != spacing.rest) continue;
        leastMs += static_cast<uint32_t>(rest.leastMs);
        clock = rest.clock;
    }
    return SpacingRule{spacing.name, &row, clock, leastMs, spacing.alsoFromStart, spacing.promise};
}

const std::vector<SpacingRule>& rules() {
    static const std::vector<SpacingRule> all = [] {
        std::vector<SpacingRule> held;
        for (const registry::Block& row : registry::kTick) {
            if (!row.spacing.name.empty()) held.push_back(ruleOf(row));
        }
        return held;
    }();
    return all;
}

// The row that says `line`: its first, for a line two blocks say.
const registry::Block* blockSaying(std::string_view line) {
    for (const registry::Block& row : registry::kTick) {
        for (const registry::LineUse& use : row.lines) {
            if (use.name == line) return &row;
        }
    }
    return nullptr;
}

const SpacingRule* ruleFor(const registry::Block& row) {
    for (const SpacingRule& rule : rules()) {
        if (rule.block == &row) return &rule;
    }
    return nullptr;
}

constexpr std::string_view kTauntPauses = "taunt pauses";

constexpr const registry::Block& kTaunts = registry::block("combat_taunts");
constexpr const registry::Rest& kTauntPause = registry::rest(kTaunts, "taunt_pause");

constexpr uint64_t kWantedLevelNative = hashOf("GET_PLAYER_WANTED_LEVEL");  // asked only in the taunt body
constexpr int32_t kPauseChanceMax = 25;

uint32_t clockOf(const sim::SpeechEvent& event, registry::Clock clock) {
    return clock == registry::Clock::gameTimer ? event.gameTimer : event.tickCount;
}

}  // namespace

std::vector<std::string_view> checkedFamilies() {
    std::vector<std::string_view> families;
    for (const SpacingRule& rule : rules()) families.push_back(rule.family);
    families.push_back(kTauntPauses);
    return families;
}

std::string gapsKey(std::string_view family) { return std::string(family) + ", gaps checked"; }

void SpacingChecker::violate(uint64_t frame, std::string what) { violations_.push_back({frame, std::move(what)}); }

void SpacingChecker::speechRecorded(const sim::StandIn&, const sim::SpeechEvent& event) {
    const registry::Block* row = blockSaying(event.line);
    if (!row) return violate(event.frame, event.line + ": a line no row of core/trigger_registry.h says, so no spacing holds it");
    if (row == &kTaunts) ++counts_["taunts"];
    // A row without a spacing says why in its promise: those lines may come at any tick.
    if (const SpacingRule* rule = ruleFor(*row)) checkSpacing(event, *rule);
}

void SpacingChecker::checkSpacing(const sim::SpeechEvent& event, const SpacingRule& spacing) {
    const SpacingRule* rule = &spacing;
    ++counts_[std::string(rule->family)];
    Last& last = last_[std::string(rule->family)];
    if (!last.seen && rule->alsoFromStart) last = {true, gameTimerStart_, 0};
    const uint32_t now = clockOf(event, rule->clock);
    if (last.seen) ++counts_[gapsKey(rule->family)];
    if (last.seen && now - last.clockMs < rule->leastMs) {
        violate(event.frame, event.line + " " + std::to_string(now - last.clockMs) + " ms after the " +
                                 (last.frame ? "line of frame " + std::to_string(last.frame) : std::string("script's start")) +
                                 ": " + std::string(rule->promise));
    }
    last = {true, now, event.frame};
}

void SpacingChecker::nativeCalled(const sim::StandIn& host, uint64_t hash) {
    if (hash == kWantedLevelNative) checkTauntPass(host);
}

// One pass through the taunt body a tick at most, and none while a pause it drew runs.
void SpacingChecker::checkTauntPass(const sim::StandIn& host) {
    ++counts_["taunt passes"];
    if (host.tickIndex() == lastTauntPassTick_) violate(host.frame(), "two passes through the taunt body in one tick");
    lastTauntPassTick_ = host.tickIndex();
    if (pausing_) ++counts_[gapsKey(kTauntPauses)];
    if (pausing_ && host.tickCount() - pauseStartMs_ < pauseMs_) {
        violate(host.frame(), "a taunt pass " + std::to_string(host.tickCount() - pauseStartMs_) + " ms of tick count into a pause of " +
                                  std::to_string(pauseMs_) + " ms drawn at frame " + std::to_string(pauseFrame_));
    }
    pausing_ = false;
    randsSincePass_ = 0;
}

// The body's first draw decides on a pause; the pause's own draw follows it.
void SpacingChecker::crtRandDrawn(const sim::StandIn& host, int32_t value) {
    if (randsSincePass_ < 0) return;
    if (randsSincePass_ == 0 && value % 100 > kPauseChanceMax) {
        randsSincePass_ = -1;
        return;
    }
    if (randsSincePass_ == 0) {
        randsSincePass_ = 1;
        return;
    }
    ++counts_[std::string(kTauntPauses)];
    pausing_ = true;
    pauseStartMs_ = host.tickCount();
    const int32_t spanSeconds = (kTauntPause.mostMs - kTauntPause.leastMs) / 1000 + 1;
    pauseMs_ = static_cast<uint32_t>((value % spanSeconds) * 1000 + kTauntPause.leastMs);
    pauseFrame_ = host.frame();
    randsSincePass_ = -1;
}

}  // namespace soak
