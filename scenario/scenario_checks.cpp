/*
 * Refuses scenario values that the run could not act on, and builds the wording of those refusals.
 * The name and control checks look a value up in the plug-in's tables, return silently on a match,
 * and otherwise throw with the field's path and, where one is close, a suggested name. The timing
 * functions treat the frame lengths as a cycle repeated from 0 ms, so they need a non-empty list
 * whose sum is not zero. The text tests at the end only answer true or false and leave the refusal
 * to their caller. Nothing here keeps state between calls.
 */
#include "scenario/scenario_checks.h"

#include <cstdio>

#include "emulator/line_catalogue.h"
#include "scenario/nearest_name.h"
#include "scenario/printable.h"
#include "scenario/scenario.h"

namespace sim {

using nlohmann::json;

std::string quotedText(std::string_view text) {
    std::string quoted(1, '"');
    quoted += shortened(text);
    quoted += '"';
    return quoted;
}

std::string memberPath(const std::string& path, std::string_view key) { return path + "." + shortened(key); }

// Texts don't go through dump(), which would escape them and throws on invalid UTF-8; containers
// are only named, so a large one can't flood the message.
std::string writtenValue(const json& value) {
    switch (value.type()) {
        case json::value_t::string: return "a text " + quotedText(value.get_ref<const std::string&>());
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return value.dump();
    }
}

namespace {

std::vector<std::string_view> lineNames() {
    std::vector<std::string_view> names;
    for (const CatalogueLine& line : catalogueLines()) names.push_back(line.name);
    return names;
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string controlName(const AskedControl& control) {
    return control.name.empty() ? hex(control.hash) : std::string(control.name);
}

// Builds the list for the message and, in the same pass, appends the named controls to `names`;
// those known only by hash are listed but can't be suggested.
std::string listAsked(ControlQuery query, std::vector<std::string_view>& names) {
    std::string list;
    for (const AskedControl& control : askedControls()) {
        if (control.query != query) continue;
        if (!control.name.empty()) names.push_back(control.name);
        list += (list.empty() ? "" : ", ") + controlName(control) + " on pad " + std::to_string(control.pad);
    }
    return list;
}

}  // namespace

std::string lineSuggestion(std::string_view written) { return didYouMean(written, lineNames()); }

void checkLineName(const std::string& line, const std::string& path) {
    if (findCatalogueLine(line)) return;
    throw ScenarioError(path, "the plug-in has no line " + quotedText(line) + lineSuggestion(line));
}

void checkVoiceName(const std::string& voice, const std::string& path) {
    for (std::string_view known : catalogueVoices()) {
        if (known == voice) return;
    }
    // The voices in brackets are written by hand, so a change to catalogueVoices() needs the same
    // change here.
    throw ScenarioError(path, "the plug-in speaks in no voice " + quotedText(voice) + " (its voices: arthur, john_player, 0)" +
                                  didYouMean(voice, catalogueVoices()));
}

void checkAskedControl(uint32_t hash, const json& written, const std::string& path, ControlQuery query) {
    if (findAskedControl(hash, query)) return;
    std::vector<std::string_view> names;
    const std::string asked = listAsked(query, names);
    const char* how = query == ControlQuery::pressed ? "is pressed" : "is enabled";
    // Only a text can be a misspelt name, and get<std::string>() would throw on a number.
    const std::string hint = written.is_string() ? didYouMean(written.get<std::string>(), names) : "";
    throw ScenarioError(path, "no trigger asks whether " + writtenValue(written) + " (" + hex(hash) + ") " + how +
                                  "; they ask about " + asked + hint);
}

// With frames of 16 and 17 ms, a duration of 100 gives 99, but 99 gives 82, because a frame
// starting exactly at the end doesn't run. That is why one is subtracted before dividing. A
// duration of 0 gives 0.
uint32_t lastFrameStartMs(uint32_t durationMs, const std::vector<uint32_t>& frameMs) {
    uint64_t cycle = 0;
    for (uint32_t length : frameMs) cycle += length;
    // Whole cycles first, then frame by frame through the last one.
    const uint64_t cycles = durationMs > 0 ? (durationMs - 1) / cycle : 0;
    uint64_t start = cycles * cycle;
    for (uint32_t length : frameMs) {
        if (start + length >= durationMs) break;
        start += length;
    }
    // Fits 32 bits: start stays below durationMs, or is 0 when that is 0.
    return static_cast<uint32_t>(start);
}

uint64_t firstFrameStartFromMs(uint64_t ms, const std::vector<uint32_t>& frameMs) {
    uint64_t cycle = 0;
    for (uint32_t length : frameMs) cycle += length;
    // Whole cycles first, then frame by frame through the next one.
    uint64_t start = ms / cycle * cycle;
    // Starts at most one cycle short of `ms`: for 40 with frames of 16 and 17 ms, 33 becomes 49. A
    // frame starting exactly at `ms` counts, so 33 stays 33.
    for (size_t i = 0; start < ms; i = (i + 1) % frameMs.size()) start += frameMs[i];
    return start;
}

void checkWindowHoldsAFrame(uint32_t fromMs, uint32_t toMs, const std::vector<uint32_t>& frameMs, const std::string& path) {
    const uint64_t first = firstFrameStartFromMs(fromMs, frameMs);
    // Both ends belong to the window: with frames of 16 and 17 ms, 17 to 33 passes and 17 to 32 is
    // refused.
    if (first <= toMs) return;
    throw ScenarioError(path, "no frame starts from " + std::to_string(fromMs) + " to " + std::to_string(toMs) +
                                  " ms (the next one starts at " + std::to_string(first) +
                                  " ms), so no line can come within the window: widen it");
}

// `what` completes the message after "so"; durationMs serves the message only.
void checkReachedByRun(uint32_t momentMs, uint32_t lastFrameMs, uint32_t durationMs, const std::string& path,
                       const char* what) {
    if (momentMs <= lastFrameMs) return;
    throw ScenarioError(path, std::to_string(momentMs) + " lies after the run's last frame (at " + std::to_string(lastFrameMs) +
                                  " ms of a duration_ms of " + std::to_string(durationMs) + "), so " + what);
}

// "1F" gives 1 * 16 + 15 = 31. Keep maxDigits to 16 or less, or the high digits are lost. After a
// false return `value` may hold a partial result.
bool parseHexDigits(std::string_view digits, size_t maxDigits, uint64_t& value) {
    if (digits.empty() || digits.size() > maxDigits) return false;
    value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return true;
}

bool isPlainDecimal(std::string_view text) {
    // Nine digits reach 999999999 at most, which fits 32 bits.
    if (text.empty() || text.size() > 9) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isGameName(std::string_view text) {
    bool anyLetter = false;
    for (char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9')) return false;
        // An underscore counts as a letter, so "_1" passes while "123" and an empty text don't.
        anyLetter = anyLetter || letter;
    }
    return anyLetter;
}

}  // namespace sim
