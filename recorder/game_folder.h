// Where the recording build writes, and what it asks the operating system besides the
// plug-in's own readings.
#pragma once

#include <cstdint>
#include <string>

#include "record/record_format.h"

namespace recorder {

// The folder of the game's executable; on Linux, where the stand-in runs, the current folder
// (its whole path, taken when asked).
std::string gameFolder();
// Where recordings go when the game's folder cannot be written (%LOCALAPPDATA%\drawl),
// made if missing; empty when there is none.
std::string fallbackFolder();
// Whether a folder takes a new file.
bool folderWritable(const std::string& folder);
// Whether the shipped drawl.asi is loaded in this process too.
bool shippedPluginLoaded();
// The milliseconds between keyframes: the environment's `variable` when it holds a whole
// number above zero (tests want keyframes within seconds), else `usual`.
uint32_t keyframeInterval(const char* variable, uint32_t usual);
recording::CalendarTime localTimeNow();
// The clock as the plug-in reads it, without noting the reading.
uint32_t tickCountNow();

}  // namespace recorder
