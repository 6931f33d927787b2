// Reads a scenario's JSON text more strictly than the JSON standard asks: a key given twice
// in one object, a number no float can hold, or arrays and objects nested deeper than any
// scenario needs, is an error naming where it stands, instead of the last key silently
// winning, the number silently becoming infinity or the runner running out of stack.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace sim {

// Throws ScenarioError for a duplicate key, a number out of a float's range or nesting too
// deep, and std::runtime_error ("invalid JSON: ...") for text that is not JSON at all.
nlohmann::json parseStrictJson(const std::string& text);

}  // namespace sim
