// Reading a scenario file: from a path, or from standard input for "-".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "scenario/scenario.h"

namespace sim {

namespace {

std::string readStandardInput() {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// The reason the system gives, so "no such file" and "permission denied" read differently.
std::string readPath(const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) throw std::runtime_error(std::string("cannot open the file: ") + std::strerror(errno));
    std::string text;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    std::fclose(in);
    if (failed) throw std::runtime_error(std::string("cannot read the file: ") + std::strerror(error));
    return text;
}

}  // namespace

Scenario loadScenarioFile(const std::string& file) {
    return parseScenario(file == "-" ? readStandardInput() : readPath(file), file);
}

}  // namespace sim
