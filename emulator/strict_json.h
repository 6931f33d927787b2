// Reads a scenario's JSON text more strictly than the JSON standard asks: a key given twice
// in one object, or a number no float can hold, is an error naming where it stands, instead
// of the last key silently winning or the number silently becoming infinity.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace sim {

// Throws ScenarioError for a duplicate key or a number out of a float's range, and
// std::runtime_error ("invalid JSON: ...") for text that is not JSON at all.
nlohmann::json parseStrictJson(const std::string& text);

}  // namespace sim
