/*
 * Answers the recorder's questions about its surroundings: which folders it may write to, what the
 * environment sets, whether the shipped plug-in is loaded too, and what time it is. Windows and
 * other systems have their own versions of the first few, and an empty string means there is no
 * answer.
 */
#include "recorder/game_folder.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "record/recording_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
extern "C" uint32_t GetTickCount();
#endif

namespace recorder {

#if defined(_WIN32)

std::string environmentText(const char* name) {
    char text[64];
    // When the text does not fit, the call returns the size it needs, so values over 63 characters
    // count as unset.
    const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
    return length == 0 || length >= sizeof text ? std::string() : std::string(text, length);
}

std::string gameFolder() {
    char path[MAX_PATH];
    // A null module means the process's executable, not this plug-in. A path cut short returns the
    // full buffer size and is refused.
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::string folder(path, length);
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

std::string fallbackFolder() {
    char base[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::string folder = std::string(base, length) + "\\drawl";
    // The result is not looked at, since the folder may exist already; folderWritable() can tell
    // whether it is usable.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Another module than this one, by the shipped file's name: a recording build renamed is still itself.
bool shippedPluginLoaded() {
    HMODULE self = nullptr;
    // Finds the module by an address inside it; the reference count stays as it was, so there is
    // nothing to release.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&shippedPluginLoaded), &self);
    const HMODULE shipped = GetModuleHandleA("drawl.asi");
    return shipped != nullptr && shipped != self;
}

#else

std::string environmentText(const char* name) {
    const char* text = std::getenv(name);
    return text ? text : "";
}

// The current folder when the recording starts, by its whole path: the writing thread opens
// its files later, and the folder must not change under it.
std::string gameFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string(".") : folder.string();
}
std::string fallbackFolder() { return {}; }
bool shippedPluginLoaded() { return false; }

#endif

bool folderWritable(const std::string& folder) {
    // An empty name would otherwise put the probe in the root folder.
    if (folder.empty()) return false;
    const std::string probe = folder + "/drawl-probe.tmp";
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (!file) return false;
    std::fclose(file);
    std::remove(probe.c_str());
    return true;
}

uint32_t keyframeInterval(const char* variable, uint32_t usual) {
    const std::string text = environmentText(variable);
    uint32_t milliseconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    // The whole text must be a number: "5000" gives 5000, while "5000ms", "0", an empty text or
    // one too large for 32 bits gives the usual interval.
    const bool whole = error == std::errc() && end == text.data() + text.size();
    return whole && milliseconds > 0 ? milliseconds : usual;
}

recording::CalendarTime localTimeNow() { return recording::localCalendarTime(std::time(nullptr)); }

uint32_t tickCountNow() { return GetTickCount(); }

}  // namespace recorder
