// The timeline of a run and the verdict on its expectations.
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "scenario/printable.h"
#include "sim/runner.h"
#include "emulator/stand_in.h"

namespace sim {

namespace {

// Of the requests, or of those made in silence: what the player was heard to begin.
bool counted(const Expectation& e, const SpeechEvent& s) {
    return e.requests == CountedRequests::all || !s.alreadySpeaking;
}

// The line, voice, record and window an expectation names, whether counted or not.
bool matches(const Expectation& e, const SpeechEvent& s) {
    // A line of "*" stands for any line, and a field the expectation leaves unset rules nothing
    // out.
    if (e.line != "*" && e.line != s.line) return false;
    if (e.voice && *e.voice != s.voice) return false;
    if (e.record && *e.record != s.record) return false;
    // Both ends of the window are inside it: with 1000 to 2000, requests at 1000 ms and at 2000 ms
    // both match.
    if (e.fromMs && s.offsetMs < *e.fromMs) return false;
    if (e.toMs && s.offsetMs > *e.toMs) return false;
    return true;
}

// "never", "once", "3 times": a count as people say it.
std::string times(int64_t n) {
    if (n == 0) return "never";
    if (n == 1) return "once";
    return std::to_string(n) + " times";
}

// Takes the fields in the order `check` does, so the text names the rule that is applied: an exact
// count hides min and max, and with none of the three the rule is at least one.
std::string howOften(const Expectation& e) {
    if (e.count) return times(*e.count);
    if (e.min && e.max) return std::to_string(*e.min) + " to " + std::to_string(*e.max) + " times";
    // Zero is spelled out here because `times(0)` would make it "at least never".
    if (e.min) return "at least " + (*e.min == 0 ? std::string("0 times") : times(*e.min));
    if (e.max) return "at most " + (*e.max == 0 ? std::string("0 times") : times(*e.max));
    return "at least once";
}

std::string describe(const Expectation& e) {
    std::ostringstream d;
    d << (e.line == "*" ? std::string("any line") : "\"" + e.line + "\"") << " " << howOften(e);
    if (e.fromMs || e.toMs) d << " within " << e.fromMs.value_or(0) << ".." << (e.toMs ? std::to_string(*e.toMs) : "end") << " ms";
    if (e.voice) d << " voice " << *e.voice;
    if (e.record) d << " via the " << *e.record << " record";
    if (e.sameTickAs) d << ", each in a tick that already said \"" << *e.sameTickAs << "\"";
    if (e.minGapMs) d << ", at least " << *e.minGapMs << " ms apart";
    if (e.maxGapMs) d << ", at most " << *e.maxGapMs << " ms apart";
    if (e.requests == CountedRequests::inSilence) d << ", counting only those asked in silence";
    if (!e.note.empty()) d << " (" << printable(e.note) << ")";
    return d.str();
}

// Gives the full number seen but only the first eight times, so ten requests read "10 seen", eight
// offsets and then ", ...".
std::string seenAt(const std::vector<const SpeechEvent*>& seen) {
    std::ostringstream d;
    d << seen.size() << " seen";
    for (size_t i = 0; i < seen.size() && i < 8; ++i) d << (i ? ", " : " at +") << seen[i]->offsetMs;
    if (seen.size() > 8) d << ", ...";
    if (!seen.empty()) d << " ms";
    return d.str();
}

// Filters the run's requests down to those that count, judges their number, then their company in
// the tick and their spacing. The verdict starts from the number alone; the later steps can only
// turn it to missed, each adding its reason to the detail.
ExpectationOutcome check(const Expectation& e, const RunResult& result) {
    std::vector<const SpeechEvent*> seen;
    std::vector<size_t> positions;
    size_t overSpeech = 0;  // matching requests left out for being made while already speaking
    for (size_t i = 0; i < result.speech.size(); ++i) {
        if (!matches(e, result.speech[i])) continue;
        // Asked after `matches`, so the tally of uncounted requests holds only those that fit the
        // expectation in everything but the silence.
        if (!counted(e, result.speech[i])) {
            ++overSpeech;
            continue;
        }
        // `seen` and `positions` grow together: entry k of one is the request at index
        // `positions[k]` of `result.speech`. The pointers hold because the result is not changed
        // here.
        seen.push_back(&result.speech[i]);
        positions.push_back(i);
    }
    ExpectationOutcome outcome{describe(e), true, seenAt(seen)};
    if (overSpeech) outcome.detail += " (and " + std::to_string(overSpeech) + " asked while already speaking, not counted)";
    const int64_t n = static_cast<int64_t>(seen.size());
    // With min 2 and no max, three requests give 3 >= 2 and 3 <= INT64_MAX, which is met. A count
    // of 0 is met only when nothing was seen.
    if (e.count) outcome.met = n == *e.count;
    else if (e.min || e.max) outcome.met = n >= e.min.value_or(0) && n <= e.max.value_or(INT64_MAX);
    else outcome.met = n >= 1;
    if (e.sameTickAs) {
        for (size_t k = 0; k < positions.size(); ++k) {
            bool found = false;
            // Looks through the whole run before this request, not just through `seen`, so the
            // other line counts even outside the window or when asked while already speaking. One
            // that comes later in the same tick does not.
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
    // Gaps run between neighbours that were counted, so a request left out does not split one.
    // Fewer than two leave nothing to check. The subtraction is unsigned and relies on the speech
    // being in time order. Offsets 1000 and 1400 with a minimum gap of 500 give 400, a miss.
    for (size_t k = 1; k < seen.size(); ++k) {
        const uint32_t gap = seen[k]->offsetMs - seen[k - 1]->offsetMs;
        if ((e.minGapMs && gap < *e.minGapMs) || (e.maxGapMs && gap > *e.maxGapMs)) {
            outcome.met = false;
            outcome.detail += "; a gap of " + std::to_string(gap) + " ms before +" + std::to_string(seen[k]->offsetMs) + " ms";
        }
    }
    return outcome;
}

// The description under the scenario's name, wrapped to read in a terminal.
void printDescription(std::ostream& out, const std::string& description) {
    // Leaves out the three spaces of indent printed before each line.
    constexpr size_t kWidth = 96;
    std::istringstream words(description);
    std::string word;
    std::string line;
    while (words >> word) {
        // The 1 is the space to be added: a line of 90 takes a word of 5 (96) but not one of 6
        // (97). A word wider than the limit gets a line to itself, and the empty check keeps a
        // blank line from being printed before it.
        if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
            out << "   " << line << "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += printable(word);
    }
    if (!line.empty()) out << "   " << line << "\n";
}

}  // namespace

void printTimeline(std::ostream& out, const RunResult& result) {
    if (result.speech.empty()) {
        out << "   no lines said\n";
        return;
    }
    char line[400];
    // The widths must stay in step with the row format below, where the plus sign and `%8u`
    // together fill the nine columns of "at ms".
    std::snprintf(line, sizeof line, "   %9s  %10s  %10s  %6s  %6s  %-40s %-12s %s", "at ms", "game timer", "tick count", "frame",
                  "tick", "line", "voice", "record");
    out << line << "\n";
    for (const SpeechEvent& e : result.speech) {
        std::snprintf(line, sizeof line, "   +%8u  %10u  %10u  %6" PRIu64 "  %6" PRIu64 "  %-40s %-12s %s%s", e.offsetMs, e.gameTimer,
                      e.tickCount, e.frame, e.tick, e.line.c_str(), e.voice.c_str(), e.record.c_str(),
                      e.alreadySpeaking ? "  (already speaking)" : "");
        out << line << "\n";
    }
}

// Keeps the scenario's order, one outcome for each expectation. It changes nothing in the run, so
// the report and the picture can each ask for it and get the same verdicts.
std::vector<ExpectationOutcome> checkExpectations(const Scenario& scenario, const RunResult& result) {
    std::vector<ExpectationOutcome> outcomes;
    for (const Expectation& e : scenario.expectations) outcomes.push_back(check(e, result));
    return outcomes;
}

bool printReport(std::ostream& out, const Scenario& scenario, const RunResult& result) {
    out << "== " << printable(scenario.file) << ": " << printable(scenario.name) << "\n";
    printDescription(out, scenario.description);
    out << "   " << scenario.durationMs << " ms of game time from game timer " << scenario.gameTimerStart
        << " and tick count " << scenario.tickCountStart << ": " << result.frames << " frames, " << result.ticks
        << " ticks, " << result.nativeCalls << " game-function calls, " << result.speech.size() << " lines\n";
    printTimeline(out, result);
    // A run that broke off fails even if its expectations are all met, yet they are still listed
    // for what was seen until then. Without expectations, a run free of errors passes with 0 of 0.
    bool passed = result.error.empty();
    if (!passed) out << "   RUN FAILED: " << result.error << "\n";
    size_t met = 0;
    const std::vector<ExpectationOutcome> outcomes = checkExpectations(scenario, result);
    if (!outcomes.empty()) out << "   verdict  expectation: what was seen\n";
    for (const ExpectationOutcome& o : outcomes) {
        out << "   " << (o.met ? "[met]    " : "[MISSED] ") << o.description << ": " << o.detail << "\n";
        if (o.met) ++met;
        else passed = false;
    }
    out << "   " << (passed ? "PASS" : "FAIL") << ": " << met << " of " << outcomes.size() << " expectations met\n";
    return passed;
}

}  // namespace sim
