#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/face_chunks.h"
#include "core/plugin_settings.h"

// How many threads the chunks of one call may run on: the user's Threads setting, kept between
// calls.

namespace threads_setting {

inline ULONGLONG Ticks(const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The Threads value of a settings file: a count of 0 or more, or -1 when the file has none or
// holds no count there. Reading an ini file costs about a fifth of a millisecond, more than a
// small mesh's whole evaluation; asking for its time stamp costs a fifteenth of that. So the
// value is kept, and read again when the file's time stamp or size changes, or while the file
// is less than two seconds old: time stamps may not tell apart two writes that close together.
inline int ThreadsSetting(const std::string& ini) {
    WIN32_FILE_ATTRIBUTE_DATA now;
    if (!GetFileAttributesExA(ini.c_str(), GetFileExInfoStandard, &now)) return -1;
    FILETIME clock;
    GetSystemTimeAsFileTime(&clock);
    constexpr ULONGLONG kSettled = 2ull * 10000000ull;  // 2 s in 100 ns ticks
    const bool settled = Ticks(clock) > Ticks(now.ftLastWriteTime) + kSettled;

    struct Kept {
        std::mutex lock;
        std::string file;
        ULONGLONG written = 0;
        DWORD size = 0;
        int value = -1;
    };
    static Kept kept;
    std::lock_guard<std::mutex> hold(kept.lock);
    if (settled && kept.file == ini && kept.written == Ticks(now.ftLastWriteTime) &&
        kept.size == now.nFileSizeLow)
        return kept.value;
    char text[32] = "";
    GetPrivateProfileStringA(kSettingsSection, "Threads", "", text, sizeof text, ini.c_str());
    char* end = text;
    const long value = std::strtol(text, &end, 10);
    kept.value =
        end != text && *end == '\0' && value >= 0 ? static_cast<int>(std::min(value, 256L)) : -1;
    kept.file = ini;
    kept.written = Ticks(now.ftLastWriteTime);
    kept.size = now.nFileSizeLow;
    return kept.value;
}

}  // namespace threads_setting

// The threads a call may use: the Threads setting of the settings file. By default, and for
// anything but a count, the calling thread alone, as the host expects of a plug-in; 0 is the
// machine's count, N that many.
inline int WorkerThreadCount() noexcept {
    try {
        const std::string file = SettingsFile();
        if (file.empty()) return 1;
        const int setting = threads_setting::ThreadsSetting(file);
        if (setting < 0) return 1;
        if (setting > 0) return setting;
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    } catch (...) {
        return 1;  // the settings could not be read: the default
    }
}

// The threads for a job of count elements: the setting is read only for a job that could use
// more than one.
inline int WorkerThreadsFor(int count) {
    return count > kChunkElements ? WorkerThreadCount() : 1;
}
