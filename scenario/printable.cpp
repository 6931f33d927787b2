/*
 * Decodes UTF-8 one character at a time and writes as escapes what a terminal would act on.
 * printable and visible both run escapedText, which advances by the size utf8At reports, so a
 * malformed byte costs one step and decoding resumes at the byte after it. shortened works on raw
 * bytes and escapes nothing.
 */
#include "scenario/printable.h"

#include <cstdio>

namespace sim {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string escaped(const char* format, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string escapedControl(char32_t c) {
    switch (c) {
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: return c < 0x80 ? escaped("\\x%02X", static_cast<unsigned>(c)) : escaped("\\u%04X", static_cast<unsigned>(c));
    }
}

std::string escapedText(std::string_view text, bool doubleBackslashes) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8At(text, i);
        if (!c.wellFormed) out += escaped("\\x%02X", static_cast<unsigned char>(text[i]));
        else if (isHiddenControl(c.code)) out += escapedControl(c.code);
        else if (c.code == '\\' && doubleBackslashes) out += "\\\\";
        else out.append(text, i, c.size);
        i += c.size;
    }
    return out;
}

}  // namespace

Utf8Char utf8At(std::string_view text, size_t at) {
    // `at` must lie inside the text; it is not checked here.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1, true};
    size_t size = 0;
    char32_t code = 0;
    char32_t least = 0;  // below this the sequence is an overlong form
    if ((lead & 0xE0) == 0xC0) size = 2, code = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) size = 3, code = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) size = 4, code = lead & 0x07, least = 0x10000;
    else return {lead, 1, false};
    if (at + size > text.size()) return {lead, 1, false};
    for (size_t k = 1; k < size; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (!isContinuation(next)) return {lead, 1, false};
        code = (code << 6) | (next & 0x3F);
    }
    // The bytes C0 AF decode to 0x2F, below the least value 0x80, so C0 comes back as a malformed
    // byte and AF follows as another.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {lead, 1, false};
    return {code, size, true};
}

bool isHiddenControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFFFE || c == 0xFFFF;
}

std::string printable(std::string_view text) { return escapedText(text, true); }

std::string visible(std::string_view text) { return escapedText(text, false); }

std::string shortened(std::string_view text, size_t most) {
    if (text.size() <= most) return std::string(text);
    // The text is longer than `most`, so text[cut] exists. With a two-byte character at 79 and 80
    // and a limit of 80, the cut moves back to 79 and drops it whole.
    size_t cut = most;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut]))) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace sim
