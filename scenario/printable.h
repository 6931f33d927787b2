// Texts from a scenario file, made safe to print: a name holding a newline, an escape
// sequence or a right-to-left override could otherwise fake a line of the report (a PASS
// even), clear the terminal or turn a message around.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

// One character of a UTF-8 text: its code point and its length in bytes; a byte that starts
// no well-formed sequence (a stray continuation, an overlong form, a surrogate) is a
// character of its own with `wellFormed` false.
struct Utf8Char {
    char32_t code = 0;
    size_t size = 1;
    bool wellFormed = true;
};
Utf8Char utf8At(std::string_view text, size_t at);

// Characters a terminal or a viewer acts on instead of showing: the C0 and C1 controls, DEL,
// the marks that reorder a line (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069),
// the line and paragraph separators and the noncharacters U+FFFE and U+FFFF.
bool isHiddenControl(char32_t code);

// Hidden controls and bytes that are not UTF-8 written as escapes (\n, \t, \x1B, \u202E,
// \xFF), the backslash as \\; every other character is kept as it is.
std::string printable(std::string_view text);

// The same escapes for a picture, where no line of a report can be faked: backslashes stay
// as written, so a text already made visible comes back unchanged.
std::string visible(std::string_view text);

// A text echoed in a message, cut at a character boundary when longer than `most` bytes and
// then saying how long it was: a megabyte of name does not come back in full.
std::string shortened(std::string_view text, size_t most = 80);

}  // namespace sim
