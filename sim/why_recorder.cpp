#include "sim/why_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "emulator/stand_in.h"

namespace sim {

namespace {

std::string number(double value) {
    char text[40];
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        return text;
    }
    // Two decimals at most, without trailing zeros.
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown;
}

std::string unsignedClock(double value) {
    return std::to_string(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

std::string hash(double value, const std::map<uint32_t, std::string>* names) {
    const auto bits = static_cast<uint32_t>(static_cast<int64_t>(value));
    if (names && names->contains(bits)) return names->at(bits);
    char text[24];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

// A `[value]` mark: its opening, its closing, or null where the stop has none.
const char* markOpening(const char* stop) { return std::strstr(stop, " ["); }

bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameWay(const TestSeen& a, const TestSeen& b) { return a.block == b.block && a.path == b.path; }

// One way's tests as one attempt made them, merged into every way's order: a test not yet
// known goes straight after the test made before it (or first in its way).
void mergeSequence(std::vector<TestSeen>& order, const std::vector<TestSeen>& sequence) {
    std::ptrdiff_t after = -1;
    for (const TestSeen& test : sequence) {
        auto known = std::find_if(order.begin(), order.end(),
                                  [&](const TestSeen& t) { return sameWay(t, test) && t.stop == test.stop; });
        if (known == order.end()) {
            auto wayStart = std::find_if(order.begin(), order.end(), [&](const TestSeen& t) { return sameWay(t, test); });
            auto at = after >= 0 ? order.begin() + after + 1 : wayStart;
            known = order.insert(at, test);
        } else {
            for (int i = 0; i < 2; ++i) {
                known->varied[i] = known->varied[i] || test.varied[i] || !sameValue(known->values[i], test.values[i]);
            }
        }
        after = known - order.begin();
    }
}

}  // namespace

std::string formatStop(const char* stop, const double values[2], const std::map<uint32_t, std::string>* hashNames) {
    std::string text;
    int next = 0;
    const char* mark = markOpening(stop);
    for (const char* p = stop; *p; ++p) {
        if (p == mark) {
            const char* close = std::strchr(p, ']');
            if (close) {
                p = close;
                mark = markOpening(close);
                continue;
            }
        }
        const char* close = *p == '{' ? std::strchr(p, '}') : nullptr;
        if (!close || next > 1) {
            text.push_back(*p);
            continue;
        }
        const std::string kind(p + 1, close);
        const double value = values[next++];
        text += kind == "u" ? unsignedClock(value) : kind == "x" ? hash(value, hashNames) : number(value);
        p = close;
    }
    return text;
}

std::string followedValue(const char* stop) {
    const char* mark = markOpening(stop);
    const char* close = mark ? std::strchr(mark, ']') : nullptr;
    return close ? std::string(mark + 2, close) : std::string();
}

void mergeTestsSeen(std::vector<TestSeen>& into, const std::vector<TestSeen>& from) {
    for (size_t start = 0; start < from.size();) {
        size_t end = start;
        while (end < from.size() && sameWay(from[end], from[start])) ++end;
        const bool newWay = std::none_of(into.begin(), into.end(), [&](const TestSeen& t) { return sameWay(t, from[start]); });
        if (newWay) {
            into.insert(into.end(), from.begin() + static_cast<std::ptrdiff_t>(start), from.begin() + static_cast<std::ptrdiff_t>(end));
        } else {
            mergeSequence(into, {from.begin() + static_cast<std::ptrdiff_t>(start), from.begin() + static_cast<std::ptrdiff_t>(end)});
        }
        start = end;
    }
    std::stable_sort(into.begin(), into.end(), [](const TestSeen& a, const TestSeen& b) { return a.block < b.block; });
}

void WhyRecorder::blockEntered(const StandIn& host, int32_t number) {
    enterBlock(number, host.tickIndex(), static_cast<uint32_t>(host.offsetMs()));
}

void WhyRecorder::enterBlock(int32_t number, uint64_t tick, uint32_t offsetMs) {
    finish();
    if (number == 1) tickStartMs_ = offsetMs;  // the snapshot opens every tick
    block_ = number;
    active_ = watched_.contains(number);
    tick_ = tick;
    offsetMs_ = offsetMs;
    path_ = nullptr;
    startPart();
}

void WhyRecorder::startPart() {
    gatesMade_.clear();
    outerMade_.clear();
    gatesPassed_ = 0;
    scanning_ = false;
    outerPassed_ = -1;
    current_ = {};
    haveBest_ = false;
}

void WhyRecorder::learnOrder(const Attempt& attempt) {
    std::vector<TestSeen> sequence;
    for (const Made& m : attempt.made) {
        sequence.push_back({block_, path_ ? path_ : "", m.stop, {m.values[0], m.values[1]}, {}});
    }
    const bool newWay = std::none_of(order_.begin(), order_.end(), [&](const TestSeen& t) {
        return t.block == block_ && t.path == (path_ ? path_ : "");
    });
    if (newWay) order_.insert(order_.end(), sequence.begin(), sequence.end());
    else mergeSequence(order_, sequence);
}

std::vector<TestSeen> WhyRecorder::testsSeen() const {
    std::vector<TestSeen> tests = order_;
    std::stable_sort(tests.begin(), tests.end(), [](const TestSeen& a, const TestSeen& b) { return a.block < b.block; });
    return tests;
}

void WhyRecorder::consider(const Attempt& attempt) {
    if (collecting_) learnOrder(attempt);
    if (attempt.subject == Subject::none && !attempt.stop) return;
    // Of two that got as far, a ped is a better answer than the player's own ped.
    const bool further = attempt.passed > best_.passed ||
                         (attempt.passed == best_.passed && isPlayersPed(best_) && !isPlayersPed(attempt));
    if (!haveBest_ || further) {
        best_ = attempt;
        haveBest_ = true;
    }
}

void WhyRecorder::startSubject(Subject subject, int32_t first, int32_t second) {
    if (!scanning_) {
        // Whatever the block tested before its first ped held: the scan starts from there.
        gatesPassed_ = current_.passed;
        gatesMade_ = current_.made;
        scanning_ = true;
    } else {
        consider(current_);
    }
    current_ = {subject, first, second, gatesPassed_, nullptr, {}, gatesMade_};
}

void WhyRecorder::ped(int32_t handle) {
    if (!active_) return;
    startSubject(Subject::ped, handle, 0);
    outerPassed_ = -1;
}

void WhyRecorder::pair(int32_t first, int32_t second) {
    if (!active_) return;
    // Each pair goes on from the tests its first ped passed as the scan's outer ped.
    if (current_.subject == Subject::ped && current_.first == first && !current_.stop) {
        outerPassed_ = current_.passed;
        outerMade_ = current_.made;
        current_ = {Subject::pair, first, second, outerPassed_, nullptr, {}, outerMade_};
        return;
    }
    startSubject(Subject::pair, first, second);
    if (outerPassed_ >= 0) {
        current_.passed = outerPassed_;
        current_.made = outerMade_;
    }
}

void WhyRecorder::scanEnd() {
    if (!active_ || !scanning_) return;
    consider(current_);
    scanning_ = false;
    if (!haveBest_) return;
    current_ = best_;
    haveBest_ = false;
}

void WhyRecorder::test(const char* stop, bool holds, double first, double second) {
    if (!active_ || current_.stop) return;
    if (collecting_) current_.made.push_back({stop, {first, second}});
    if (holds) {
        ++current_.passed;
        return;
    }
    current_.stop = stop;
    current_.values[0] = first;
    current_.values[1] = second;
}

bool WhyRecorder::isPlayersPed(const Attempt& attempt) const {
    return world_ && attempt.subject == Subject::ped && attempt.first == world_->player.handle;
}

std::string WhyRecorder::name(int32_t handle) const {
    const std::string id = world_->idOf(handle);
    if (!id.empty()) return id;
    char text[24];
    std::snprintf(text, sizeof text, "handle 0x%X", static_cast<uint32_t>(handle));
    return text;
}

std::string WhyRecorder::describe(const Attempt& attempt) const {
    switch (attempt.subject) {
        case Subject::none: return {};
        case Subject::ped: return attempt.first == 0 ? std::string() : name(attempt.first);  // no one: a test says so
        case Subject::pair: return name(attempt.first) + " + " + name(attempt.second);
    }
    return {};
}

void WhyRecorder::path(const char* line) {
    if (!active_) return;
    closePart();
    path_ = line;
    startPart();
}

bool WhyRecorder::listsNoPeds() const {
    const int32_t listed = static_cast<int32_t>(world_->peds.size()) + (world_->player.listed ? 1 : 0);
    return world_->faults.reportedPedCount.value_or(listed) <= 0;
}

void WhyRecorder::closePart() {
    consider(current_);
    const Attempt& verdict = haveBest_ ? best_ : current_;
    BlockVerdict out{tick_, offsetMs_, tickStartMs_, block_, path_ ? path_ : "", describe(verdict), {}, {}};
    if (verdict.stop) {
        out.stop = formatStop(verdict.stop, verdict.values, hashNames_);
        out.follows = followedValue(verdict.stop);
    }
    // A scan over an empty list passes every test it makes: there is none to fail.
    else if (verdict.subject == Subject::none && listsNoPeds()) out.stop = "no peds listed";
    verdicts_.push_back(std::move(out));
}

void WhyRecorder::runStarted(const StandIn& host, const PluginLoader&) { world_ = &host.world(); }

std::string WhyRecorder::runEnded(const StandIn&, RunResult& result) {
    finish();
    result.verdicts = verdicts_;
    if (collecting_) result.testsSeen = testsSeen();
    return {};
}

void WhyRecorder::finish() {
    if (!active_) return;
    active_ = false;
    closePart();
}

}  // namespace sim
