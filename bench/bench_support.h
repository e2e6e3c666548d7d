#pragma once

#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/threads_setting.h"
#include "hostsdk/worker_threads.h"

// The least of a benchmark's repetitions, beside the median the library reports.
inline double Least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// A file's size in bytes, or 0 where it cannot be read.
inline int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Seven single runs of a whole file's work, in milliseconds of real time, with their least.
inline void Min(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", Least);
}

// The threads the plug-ins and the host use: the Threads setting of [Tavrin] in Tavrin.ini, as
// the plug-ins read it, and the host's own count. What the setting was at the start (the
// value, the file, its folder) is put back when the program ends.
class ThreadSetting {
public:
    static ThreadSetting& Get() {
        static ThreadSetting setting;
        return setting;
    }

    // 0 is the machine's count; 1, the plug-ins' default, is run with no Threads key at all, so
    // that the figure is the default's. Gives the count the plug-ins then use.
    int Set(int threads) {
        if (!touched) {
            touched = true;
            dirCreated = CreateDirectoryA(dir.c_str(), nullptr) != 0;
            fileExisted = GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
            char value[64] = "";
            // A default no real value has tells a missing key from an empty one.
            GetPrivateProfileStringA("Tavrin", "Threads", "\x01", value, sizeof value, ini.c_str());
            keyExisted = std::string(value) != "\x01";
            if (keyExisted) original = value;
        }
        WritePrivateProfileStringA("Tavrin", "Threads",
                                   threads == 1 ? nullptr : std::to_string(threads).c_str(),
                                   ini.c_str());
        HostSetWorkerThreads(threads);
        return WorkerThreadCount();
    }

    ~ThreadSetting() {
        if (!touched) return;
        HostSetWorkerThreads(0);
        WritePrivateProfileStringA("Tavrin", "Threads", keyExisted ? original.c_str() : nullptr,
                                   ini.c_str());
        // Flushes the profile cache before the file may go.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
        if (!fileExisted) DeleteFileA(ini.c_str());
        if (dirCreated) RemoveDirectoryA(dir.c_str());
    }

private:
    ThreadSetting() : dir(GetCOREInterface()->GetDir(APP_PLUGCFG_DIR)), ini(dir + "\\Tavrin.ini") {}

    std::string dir, ini, original;
    bool touched = false, dirCreated = false, fileExisted = false, keyExisted = false;
};
