// Work done in a child process, so the plug-in's copies start from their state right after
// load however often the parent asks; the child hands its answer back as text.
#pragma once

#include <functional>
#include <string>

namespace bench {

// The text `work` returned in the child, or empty with `error` set.
std::string inChild(const std::function<std::string()>& work, std::string& error);

}  // namespace bench
