/*
 * Turns the symbol map's text into a table from name to RVA and answers lookups from it. A read
 * first drops what an earlier read left, then stops at the first bad line; the entries before that
 * line stay in the table, so a caller must go by the result. Failures name the map's path, and for
 * a bad line its number too.
 */
#include "emulator/windows/symbol_map.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// "0x" and hex digits that fit 32 bits.
bool parseRva(const std::string& text, uint32_t& out) {
    if (!text.starts_with("0x")) return false;
    const char* end = text.data() + text.size();
    // from_chars accepts no 0x prefix, so parsing starts after it. A value over 32 bits sets the
    // status, and a stop before the end means stray characters: 0x1d0c0 gives 118976, while
    // 0x1d0c0g stops at the g and is refused.
    const auto [stop, status] = std::from_chars(text.data() + 2, end, out, 16);
    return status == std::errc{} && stop == end;
}

}  // namespace

bool SymbolMap::read(const std::string& path, std::string& error) {
    path_ = path;
    rvas_.clear();
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the symbol map " + path + " (the build writes it beside the plug-in it describes)";
        return false;
    }
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        if (!line.starts_with('#') && !readLine(line, number, error)) return false;
    }
    if (rvas_.empty()) {
        error = "the symbol map " + path + " names no symbol";
        return false;
    }
    return true;
}

bool SymbolMap::readLine(const std::string& line, size_t number, std::string& error) {
    std::istringstream fields(line);
    std::string name, rvaText, rest;
    uint32_t rva = 0;
    const std::string where = path_ + ":" + std::to_string(number) + ": ";
    // Reading a third field has to fail, since a line holds exactly two. An empty line is refused
    // as well.
    if (!(fields >> name >> rvaText) || (fields >> rest) || !parseRva(rvaText, rva)) {
        error = where + "not a \"name rva\" line (the RVA in hex, as 0x1d0c0): \"" + line + "\"";
        return false;
    }
    // emplace leaves an existing entry alone and reports false, which reveals the duplicate.
    if (!rvas_.emplace(name, rva).second) {
        error = where + "the symbol " + name + " comes twice";
        return false;
    }
    return true;
}

bool SymbolMap::rva(const std::string& name, uint32_t& out, std::string& error) const {
    const auto found = rvas_.find(name);
    if (found == rvas_.end()) {
        error = "the symbol map " + path_ + " has no symbol " + name;
        return false;
    }
    out = found->second;
    return true;
}

}  // namespace sim
