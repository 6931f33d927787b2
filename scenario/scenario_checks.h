// Checks that keep a scenario from asking for what the runner cannot honour: names the
// plug-in cannot say, controls it never asks about, moments after the run's last frame,
// loosely written numbers and hashes. Each throws ScenarioError naming the field and the
// value as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/asked_controls.h"

namespace sim {

// A value as the file wrote it, for messages: 12, true, null, a text "x", an array. Texts
// are quoted as they are, cut short when long; the message is escaped when printed.
std::string writtenValue(const nlohmann::json& value);
// A text of the file in quotes, cut short when long: "gunman".
std::string quotedText(std::string_view text);
// The path of a member: `path` and the key, cut short when long.
std::string memberPath(const std::string& path, std::string_view key);

void checkLineName(const std::string& line, const std::string& path);
// " (did you mean \"LINE\"?)" for the line nearest a name that is not one, or "".
std::string lineSuggestion(std::string_view written);
void checkVoiceName(const std::string& voice, const std::string& path);
void checkAskedControl(uint32_t hash, const nlohmann::json& written, const std::string& path, ControlQuery query);

// The game time of the run's last frame: no tick runs at or after duration_ms.
uint32_t lastFrameStartMs(uint32_t durationMs, const std::vector<uint32_t>& frameMs);
// The game time of the first frame that starts at or after `ms`.
uint64_t firstFrameStartFromMs(uint64_t ms, const std::vector<uint32_t>& frameMs);
// Refuses a moment (a change's at_ms, a window's from_ms) that no tick of the run reaches.
void checkReachedByRun(uint32_t momentMs, uint32_t lastFrameMs, uint32_t durationMs, const std::string& path,
                       const char* what);
// Refuses a window from `fromMs` to `toMs` in which no frame starts, so no line can come.
void checkWindowHoldsAFrame(uint32_t fromMs, uint32_t toMs, const std::vector<uint32_t>& frameMs, const std::string& path);

// Hexadecimal digits only (no sign, no space, no prefix), at most `maxDigits` of them.
bool parseHexDigits(std::string_view digits, size_t maxDigits, uint64_t& value);
// A decimal number written one way only: "0", or digits without a leading zero or sign.
bool isPlainDecimal(std::string_view text);
// A name the game would hash: letters, digits and underscores, not digits alone (that is a
// number written as text).
bool isGameName(std::string_view text);

}  // namespace sim
