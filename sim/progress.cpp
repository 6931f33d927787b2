/*
 * Draws a run's progress over itself on standard error. The end of each frame passes the game time
 * to update, which draws only once the real-time interval has elapsed. The width of the last
 * drawing is kept so that the next text, or the destructor's empty one, can cover it.
 */
#include "sim/progress.h"

#include <cstdio>

#include "emulator/stand_in.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "scenario/printable.h"

namespace sim {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

bool standardErrorIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

ProgressLine::ProgressLine(const std::string& label, uint64_t durationMs)
    : label_(printable(label)), durationMs_(durationMs), nextDraw_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { draw(""); }

std::string ProgressLine::frameEnded(const StandIn& host) {
    update(host.offsetMs());
    return {};
}

void ProgressLine::update(uint64_t offsetMs) {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextDraw_) return;
    nextDraw_ = now + kRedrawEvery;
    char text[64];
    // Seconds and percent are rounded down: 61500 of 120000 ms shows 61 of 120 s and 51%. The
    // percentage divides by durationMs_, which must not be zero.
    std::snprintf(text, sizeof text, ": %llu of %llu s of game time (%llu%%)",
                  static_cast<unsigned long long>(offsetMs / 1000), static_cast<unsigned long long>(durationMs_ / 1000),
                  static_cast<unsigned long long>(offsetMs * 100 / durationMs_));
    draw(label_ + text);
}

// Spaces over what the last drawing left, so no escape sequences are needed.
void ProgressLine::draw(const std::string& text) {
    std::string line = "\r" + text;
    // After "abcde", drawing "abc" adds two spaces over the "de", then writes "abc" again so the
    // cursor rests right behind it.
    if (text.size() < drawnWidth_) line += std::string(drawnWidth_ - text.size(), ' ') + "\r" + text;
    if (text.empty() && drawnWidth_ == 0) return;
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawnWidth_ = text.size();
}

}  // namespace sim
