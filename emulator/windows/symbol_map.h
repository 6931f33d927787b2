// The map the build writes beside each DLL of the plug-in (never shipped): where the globals
// of its static storage lie, so the stand-in can name the cells a trace points at without
// the DLL carrying a symbol table.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace sim {

class SymbolMap {
public:
    // Reads the map at `path`: one "name rva" line per global, the RVA in hex as 0x..., and
    // lines starting with '#' left aside. False with `error` set, naming the file and line,
    // when the file cannot be read, a line is not of that form, a name comes twice or the
    // map names nothing.
    bool read(const std::string& path, std::string& error);

    // The RVA of `name`; false with `error` set when the map does not list it.
    bool rva(const std::string& name, uint32_t& out, std::string& error) const;

    const std::string& path() const { return path_; }

private:
    bool readLine(const std::string& line, size_t number, std::string& error);

    std::string path_;
    std::map<std::string, uint32_t> rvas_;
};

}  // namespace sim
