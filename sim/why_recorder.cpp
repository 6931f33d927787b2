#include "sim/why_recorder.h"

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

std::string hash(double value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(static_cast<int64_t>(value)));
    return text;
}

}  // namespace

std::string formatStop(const char* stop, const double values[2]) {
    std::string text;
    int next = 0;
    for (const char* p = stop; *p; ++p) {
        const char* close = *p == '{' ? std::strchr(p, '}') : nullptr;
        if (!close || next > 1) {
            text.push_back(*p);
            continue;
        }
        const std::string kind(p + 1, close);
        const double value = values[next++];
        text += kind == "u" ? unsignedClock(value) : kind == "x" ? hash(value) : number(value);
        p = close;
    }
    return text;
}

void WhyRecorder::blockEntered(const StandIn& host, int32_t number) {
    enterBlock(number, host.tickIndex(), static_cast<uint32_t>(host.offsetMs()));
}

void WhyRecorder::enterBlock(int32_t number, uint64_t tick, uint32_t offsetMs) {
    finish();
    block_ = number;
    active_ = watched_.contains(number);
    tick_ = tick;
    offsetMs_ = offsetMs;
    path_ = nullptr;
    startPart();
}

void WhyRecorder::startPart() {
    gatesPassed_ = 0;
    scanning_ = false;
    outerPassed_ = -1;
    current_ = {};
    haveBest_ = false;
}

void WhyRecorder::consider(const Attempt& attempt) {
    if (attempt.subject == Subject::none && !attempt.stop) return;
    if (!haveBest_ || attempt.passed > best_.passed) {
        best_ = attempt;
        haveBest_ = true;
    }
}

void WhyRecorder::startSubject(Subject subject, int32_t first, int32_t second) {
    if (!scanning_) {
        // Whatever the block tested before its first ped held: the scan starts from there.
        gatesPassed_ = current_.passed;
        scanning_ = true;
    } else {
        consider(current_);
    }
    current_ = {subject, first, second, gatesPassed_, nullptr, {}};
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
        current_ = {Subject::pair, first, second, outerPassed_, nullptr, {}};
        return;
    }
    startSubject(Subject::pair, first, second);
    if (outerPassed_ >= 0) current_.passed = outerPassed_;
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
    if (holds) {
        ++current_.passed;
        return;
    }
    current_.stop = stop;
    current_.values[0] = first;
    current_.values[1] = second;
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
        case Subject::ped: return name(attempt.first);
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
    BlockVerdict out{tick_, offsetMs_, block_, path_ ? path_ : "", describe(verdict), {}};
    if (verdict.stop) out.stop = formatStop(verdict.stop, verdict.values);
    // A scan over an empty list passes every test it makes: there is none to fail.
    else if (verdict.subject == Subject::none && listsNoPeds()) out.stop = "no peds listed";
    verdicts_.push_back(std::move(out));
}

void WhyRecorder::runStarted(const StandIn& host, const PluginLoader&) { world_ = &host.world(); }

std::string WhyRecorder::runEnded(const StandIn&, RunResult& result) {
    finish();
    result.verdicts = verdicts_;
    return {};
}

void WhyRecorder::finish() {
    if (!active_) return;
    active_ = false;
    closePart();
}

}  // namespace sim
