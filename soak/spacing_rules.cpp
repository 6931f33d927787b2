#include "soak/spacing_rules.h"

#include <string_view>

#include "emulator/stand_in.h"
#include "host/game_functions.h"

namespace soak {

namespace {

enum class Clock { game, tick };

// A family's lines by name or by the start of their names; the least spacing between two of
// them, on the clock its trigger rests by.
struct Rule {
    std::string_view family;
    std::string_view names[2];
    std::string_view prefix;
    Clock clock;
    uint32_t leastMs;
    bool alsoFromStart;  // the first line, too, keeps the spacing from the script's start
    std::string_view promise;
};

// A fresh stamp after a line comes no earlier than the next tick, and the soak's frames at 60
// a second last at least this long.
constexpr uint32_t kShortestFrameMs = 16;

constexpr Rule kRules[] = {
    {"under fire", {"player_under_fire_near", "player_under_fire_far"}, "", Clock::game, 45000, false,
     "a firing rests 45000 ms of game time"},
    {"near miss", {"law_near_miss_on_player_pos", "law_near_miss_on_player_neg"}, "", Clock::game, 60000, false,
     "a near-miss line rests 60000 ms of game time"},
    {"gang engagement", {"player_combat_engage_gang", ""}, "", Clock::game, 15000 + kShortestFrameMs, false,
     "the engagement line holds at least 15000 ms of game time, and the gate opens at the tick after"},
    {"blizzard", {"spurs_horse_blizzard", ""}, "", Clock::tick, 30000000, false,
     "the blizzard line rests at least 30000 s of tick count"},
    {"looting", {"LOOTING_MALE_BODY", "LOOTING_FEMALE_BODY"}, "", Clock::game, 5000 + 1000, false,
     "a looting line rests 5000 ms of game time, and the next one waits its one-second hold"},
    {"unseen fire", {"player_under_fire_unseen", ""}, "", Clock::game, 10000, true,
     "the unseen-fire line rests 10000 ms of game time, from the script's start too"},
    {"angered in cover", {"player_angered_in_cover", ""}, "", Clock::game, 120000 + kShortestFrameMs, false,
     "an angered firing holds 120000 ms of game time, and the scan runs again at the tick after"},
    {"clothing", {"PLAYER_PURCHASED_CLOTHING", ""}, "", Clock::game, 15000 + 2 * kShortestFrameMs, false,
     "the clothing line rests 15000 ms of game time; a fresh scan's reading, then a drop below it, take a tick each"},
    {"post-fight", {"", ""}, "WON_FIGHT", Clock::game, 5000, false, "one fight-won line per 5000 ms of game time"},
    {"missed shot", {"GENERIC_CURSE_HIGH", "MISSED_TARGET_URGENT"}, "", Clock::game, kShortestFrameMs + 500, false,
     "each chance stamps the 500 ms dwell afresh at the next qualifying tick"},
    {"pinned in cover", {"PLAYER_PINNED_IN_COVER", ""}, "", Clock::game, 5000, false,
     "the pinned line needs its 5000 ms dwell"},
    {"psyching in cover", {"player_psyching_in_cover", ""}, "", Clock::game, 2 * kShortestFrameMs, false,
     "the psyching line comes once per approach: a tick with no hostile within 60 m arms it again"},
};

const Rule* ruleFor(std::string_view line) {
    for (const Rule& rule : kRules) {
        if (!rule.prefix.empty() && line.starts_with(rule.prefix)) return &rule;
        if (line == rule.names[0] || line == rule.names[1]) return &rule;
    }
    return nullptr;
}

constexpr std::string_view kTauntPauses = "taunt pauses";

bool isTaunt(std::string_view line) { return line.starts_with("PLAYER_TAUNT_") || line.starts_with("GUNFIGHT_"); }

constexpr uint64_t kWantedLevelNative = hashOf("GET_PLAYER_WANTED_LEVEL");  // asked only in the taunt body
constexpr int32_t kPauseChanceMax = 25;

uint32_t clockOf(const sim::SpeechEvent& event, Clock clock) {
    return clock == Clock::game ? event.gameTimer : event.tickCount;
}

}  // namespace

std::vector<std::string_view> checkedFamilies() {
    std::vector<std::string_view> families;
    for (const Rule& rule : kRules) families.push_back(rule.family);
    families.push_back(kTauntPauses);
    return families;
}

std::string gapsKey(std::string_view family) { return std::string(family) + ", gaps checked"; }

void SpacingChecker::violate(uint64_t frame, std::string what) { violations_.push_back({frame, std::move(what)}); }

void SpacingChecker::speechRecorded(const sim::StandIn& host, const sim::SpeechEvent& event) {
    if (isTaunt(event.line)) ++counts_["taunts"];
    checkSpacing(host, event);
}

void SpacingChecker::checkSpacing(const sim::StandIn& host, const sim::SpeechEvent& event) {
    const Rule* rule = ruleFor(event.line);
    if (!rule) return;
    ++counts_[std::string(rule->family)];
    Last& last = last_[std::string(rule->family)];
    if (!last.seen && rule->alsoFromStart) last = {true, host.scenario().gameTimerStart, 0};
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
    pauseMs_ = static_cast<uint32_t>((value % 30 + 5) * 1000);
    pauseFrame_ = host.frame();
    randsSincePass_ = -1;
}

}  // namespace soak
