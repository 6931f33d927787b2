// Texts from a scenario file, made safe to print on one line of a terminal: a name holding
// a newline or an escape sequence could otherwise fake a line of the report, a PASS even.
#pragma once

#include <string>
#include <string_view>

namespace sim {

// Control characters (C0, DEL and the C1 range as UTF-8) and the backslash are written as
// escapes (\n, \t, \x1B, \u0085, \\); every other character is kept as it is.
std::string printable(std::string_view text);

}  // namespace sim
