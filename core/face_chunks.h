#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/host.h"

// Work on a mesh's vertices or faces split into chunks that run side by side inside one call of
// the host: the call submits them, takes chunks itself, and returns only once every chunk has
// ended, so nothing outlives it. Each element is computed alone, with the same operations on
// any thread, so one thread gives the same result bit for bit as many. The chunks go to the
// process's thread pool: starting a thread of its own for each call would cost more than a
// call's work on a large mesh.

// Elements of a chunk: large enough that claiming one costs nothing beside its work.
constexpr int kChunkElements = 16384;

namespace face_chunks {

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
    GetPrivateProfileStringA("Tavrin", "Threads", "", text, sizeof text, ini.c_str());
    char* end = text;
    const long value = std::strtol(text, &end, 10);
    kept.value =
        end != text && *end == '\0' && value >= 0 ? static_cast<int>(std::min(value, 256L)) : -1;
    kept.file = ini;
    kept.written = Ticks(now.ftLastWriteTime);
    kept.size = now.nFileSizeLow;
    return kept.value;
}

}  // namespace face_chunks

// The threads a call may use: the Threads setting of section [Tavrin] in Tavrin.ini, in the
// host's plug-in configuration folder. By default, and for anything but a count, the calling
// thread alone, as the host expects of a plug-in; 0 is the machine's count, N that many.
inline int WorkerThreadCount() noexcept {
    try {
        const char* dir = GetCOREInterface()->GetDir(APP_PLUGCFG_DIR);
        if (!dir || !*dir) return 1;
        const int setting = face_chunks::ThreadsSetting(std::string(dir) + "\\Tavrin.ini");
        if (setting < 0) return 1;
        if (setting > 0) return setting;
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    } catch (...) {
        return 1;  // the settings could not be read: the default
    }
}

namespace face_chunks {

template <class Work>
struct Job {
    Work& work;
    int count;
    std::atomic<int> next{0};

    Job(Work& w, int n) : work(w), count(n) {}

    // Takes chunks until none is left.
    void Run() {
        for (;;) {
            const int first = next.fetch_add(kChunkElements, std::memory_order_relaxed);
            if (first >= count) return;
            work(first, std::min(count, first + kChunkElements));
        }
    }

    static void CALLBACK RunInPool(PTP_CALLBACK_INSTANCE, void* job, PTP_WORK) {
        static_cast<Job*>(job)->Run();
    }
};

}  // namespace face_chunks

// Calls work(first, last) for chunks that together cover [0, count), on up to `threads`
// threads at once; work must not throw. The chunks a pool that cannot take them leaves over
// run on the calling thread.
template <class Work>
void ForEachChunk(int count, int threads, Work&& work) {
    const int chunks = (count + kChunkElements - 1) / kChunkElements;
    threads = std::min(threads, chunks);
    if (threads <= 1) {
        if (count > 0) work(0, count);
        return;
    }
    face_chunks::Job<Work> job(work, count);
    PTP_WORK helpers = CreateThreadpoolWork(face_chunks::Job<Work>::RunInPool, &job, nullptr);
    if (helpers)
        for (int i = 1; i < threads; ++i) SubmitThreadpoolWork(helpers);
    job.Run();
    if (helpers) {
        WaitForThreadpoolWorkCallbacks(helpers, FALSE);
        CloseThreadpoolWork(helpers);
    }
}

// The threads for a job of count elements: the setting is read only for a job that could use
// more than one.
inline int WorkerThreadsFor(int count) {
    return count > kChunkElements ? WorkerThreadCount() : 1;
}
