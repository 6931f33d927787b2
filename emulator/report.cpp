// The timeline of a run and the verdict on its expectations.
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "emulator/printable.h"
#include "emulator/runner.h"
#include "emulator/stand_in.h"

namespace sim {

namespace {

// An expectation's filters combine with "and", and one that is not set lets any line through. Both
// time bounds are inclusive: with fromMs 1000 and toMs 2000, a line at 2000 matches and one at
// 2001 does not. Count, spacing and same-tick rules are not tested here; check() applies them to
// the lines this lets through.
bool matches(const Expectation& e, const SpeechEvent& s) {
    if (e.line != "*" && e.line != s.line) return false;
    if (e.voice && *e.voice != s.voice) return false;
    if (e.record && *e.record != s.record) return false;
    if (e.fromMs && s.offsetMs < *e.fromMs) return false;
    if (e.toMs && s.offsetMs > *e.toMs) return false;
    return true;
}

// The wording has to follow the rules in check(): with no count, min or max the text says "at
// least 1x", because check() then asks for one match. A change to a default in either place needs
// the same change in the other.
std::string describe(const Expectation& e) {
    std::ostringstream d;
    d << (e.line == "*" ? std::string("any line") : "\"" + e.line + "\"");
    if (e.count) d << " exactly " << *e.count << "x";
    if (e.min && e.max) d << " " << *e.min << " to " << *e.max << "x";
    else if (e.min) d << " at least " << *e.min << "x";
    else if (e.max) d << " at most " << *e.max << "x";
    else if (!e.count) d << " at least 1x";
    // An open side is still printed, as 0 or "end": toMs 5000 alone reads "within 0..5000 ms".
    if (e.fromMs || e.toMs) d << " within " << e.fromMs.value_or(0) << ".." << (e.toMs ? std::to_string(*e.toMs) : "end") << " ms";
    if (e.voice) d << " voice " << *e.voice;
    if (e.record) d << " via the " << *e.record << " record";
    if (e.sameTickAs) d << ", each in a tick that already said \"" << *e.sameTickAs << "\"";
    if (e.minGapMs) d << ", at least " << *e.minGapMs << " ms apart";
    if (e.maxGapMs) d << ", at most " << *e.maxGapMs << " ms apart";
    if (!e.note.empty()) d << " (" << printable(e.note) << ")";
    return d.str();
}

// Gives the first eight offsets at most, so an expectation matched hundreds of times still fits on
// a line. Three matches read "3 seen at +100, 250, 900 ms", a ninth adds ", ...", and no match
// leaves just "0 seen".
std::string seenAt(const std::vector<const SpeechEvent*>& seen) {
    std::ostringstream d;
    d << seen.size() << " seen";
    for (size_t i = 0; i < seen.size() && i < 8; ++i) d << (i ? ", " : " at +") << seen[i]->offsetMs;
    if (seen.size() > 8) d << ", ...";
    if (!seen.empty()) d << " ms";
    return d.str();
}

// Collects the matching lines first, then lets each rule clear `met` and add its reason to the
// detail, so one outcome can name several failures. `seen` and `positions` run in parallel: the
// position in result.speech is what lets the same-tick rule look back over lines that did not
// match. The pointers in `seen` point into result.speech, which stays unchanged meanwhile.
ExpectationOutcome check(const Expectation& e, const RunResult& result) {
    std::vector<const SpeechEvent*> seen;
    std::vector<size_t> positions;
    for (size_t i = 0; i < result.speech.size(); ++i) {
        if (matches(e, result.speech[i])) {
            seen.push_back(&result.speech[i]);
            positions.push_back(i);
        }
    }
    ExpectationOutcome outcome{describe(e), true, seenAt(seen)};
    const int64_t n = static_cast<int64_t>(seen.size());
    // An exact count wins over a range, and a range with one side open uses 0 or INT64_MAX for it.
    // So max 2 alone is met by no match at all, while an expectation without any of the three
    // needs at least one.
    if (e.count) outcome.met = n == *e.count;
    else if (e.min || e.max) outcome.met = n >= e.min.value_or(0) && n <= e.max.value_or(INT64_MAX);
    else outcome.met = n >= 1;
    if (e.sameTickAs) {
        for (size_t k = 0; k < positions.size(); ++k) {
            bool found = false;
            // Stopping before the match's own position means the companion line must have been
            // said earlier; one later in the same tick does not count. Its voice, record and time
            // are not looked at.
            for (size_t i = 0; i < positions[k]; ++i) {
                const SpeechEvent& earlier = result.speech[i];
                if (earlier.tick == seen[k]->tick && earlier.line == *e.sameTickAs) found = true;
            }
            if (!found) {
                outcome.met = false;
                outcome.detail += "; the one at +" + std::to_string(seen[k]->offsetMs) + " ms came in a tick without \"" +
                                  *e.sameTickAs + "\" before it";
            }
        }
    }
    for (size_t k = 1; k < seen.size(); ++k) {
        // Gaps run between neighbouring matches, whatever other lines lie between them, and fewer
        // than two matches have none. With matches at 1000 and 4500 the gap is 3500, which fails a
        // minGapMs of 4000. The subtraction is unsigned and so relies on speech being in time
        // order.
        const uint32_t gap = seen[k]->offsetMs - seen[k - 1]->offsetMs;
        if ((e.minGapMs && gap < *e.minGapMs) || (e.maxGapMs && gap > *e.maxGapMs)) {
            outcome.met = false;
            outcome.detail += "; a gap of " + std::to_string(gap) + " ms before +" + std::to_string(seen[k]->offsetMs) + " ms";
        }
    }
    return outcome;
}

std::string traceLine(const NativeCallRecord& t) {
    std::ostringstream s;
    s << "    . frame " << t.frame << " tick " << t.tick << "  " << nativeName(t.hash) << "(";
    for (size_t i = 0; i < t.args.size(); ++i) s << (i ? ", " : "") << "0x" << std::hex << t.args[i] << std::dec;
    s << ")";
    return s.str();
}

}  // namespace

std::vector<ExpectationOutcome> checkExpectations(const Scenario& scenario, const RunResult& result) {
    std::vector<ExpectationOutcome> outcomes;
    for (const Expectation& e : scenario.expectations) outcomes.push_back(check(e, result));
    return outcomes;
}

// Returns true only when the run had no error and each expectation was met; runCommand counts its
// files by this. A failed run still gets its lines and expectations printed, and a scenario
// without expectations passes if its run went through.
bool printReport(std::ostream& out, const Scenario& scenario, const RunResult& result, bool withTrace) {
    out << "== " << printable(scenario.file) << ": " << printable(scenario.name) << "\n";
    out << "   " << scenario.durationMs << " ms of game time from game timer " << scenario.gameTimerStart
        << " and tick count " << scenario.tickCountStart << ": " << result.frames << " frames, " << result.ticks
        << " ticks, " << result.speech.size() << " lines\n";
    size_t nextTrace = 0;
    // The cursor only moves forward, so a call is printed once at most, and the trace has to be in
    // frame order. Calls of the same frame as a line come out above it, even those made after the
    // line was said.
    auto flushTrace = [&](uint64_t frame) {
        while (withTrace && nextTrace < result.trace.size() && result.trace[nextTrace].frame <= frame) {
            out << traceLine(result.trace[nextTrace++]) << "\n";
        }
    };
    for (const SpeechEvent& e : result.speech) {
        flushTrace(e.frame);
        char line[400];
        // snprintf cuts a row that outgrows the buffer and still terminates it, so a very long
        // line name shortens the row.
        std::snprintf(line, sizeof line, "   +%8u ms  game %10u  os %10u  frame %6" PRIu64 "  tick %6" PRIu64 "  %-40s %-12s %s%s",
                      e.offsetMs, e.gameTimer, e.tickCount, e.frame, e.tick, e.line.c_str(), e.voice.c_str(),
                      e.record.c_str(), e.alreadySpeaking ? "  (already speaking)" : "");
        out << line << "\n";
    }
    // Prints the calls made after the last line, or the whole trace when nothing was said.
    flushTrace(UINT64_MAX);
    bool passed = result.error.empty();
    if (!passed) out << "   RUN FAILED: " << result.error << "\n";
    size_t met = 0;
    const std::vector<ExpectationOutcome> outcomes = checkExpectations(scenario, result);
    for (const ExpectationOutcome& o : outcomes) {
        out << "   " << (o.met ? "[met]    " : "[MISSED] ") << o.description << ": " << o.detail << "\n";
        if (o.met) ++met;
        else passed = false;
    }
    out << "   " << (passed ? "PASS" : "FAIL") << ": " << met << " of " << outcomes.size() << " expectations met\n";
    return passed;
}

}  // namespace sim
