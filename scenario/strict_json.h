// Reads a scenario's JSON text more strictly than the JSON standard asks: a key given twice
// in one object, a number no float can hold (too large, or so small it would become 0 or
// lose its precision as a denormal), arrays and objects nested deeper than any scenario
// needs, or a NUL byte, is an error naming where it stands, instead of the last key silently
// winning, the number silently becoming infinity or 0, the runner running out of stack or
// the rest of the file going unread. A number that becomes another as a float is a warning.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/scenario.h"

namespace sim {

// Throws ScenarioError for a duplicate key, a number out of a float's range or nesting too
// deep, and std::runtime_error ("invalid JSON: ...") for text that is not JSON, a NUL byte
// anywhere included.
// Every number that is not an integer ends up in a 32-bit float: one that reads back, at the
// precision the file wrote it with, as another number adds a warning.
nlohmann::json parseStrictJson(const std::string& text, std::vector<ScenarioWarning>& warnings);

}  // namespace sim
