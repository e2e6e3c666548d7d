#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/host.h"

// Work on a mesh's vertices or faces split into chunks that run side by side inside one call of
// the host: the call submits them, takes chunks itself, and returns only once every chunk has
// ended, so nothing outlives it. Each element is computed alone, with the same operations on
// any thread, so one thread gives the same result bit for bit as many. The chunks go to a
// thread pool of the plug-in's own: starting a thread for each call would cost more than a
// call's work on a large mesh.

// Elements of a chunk: large enough that claiming one costs nothing beside its work.
constexpr int kChunkElements = 16384;

namespace face_chunks {

// The plug-in's pool, which keeps as many threads as were ever asked for at once. The process's
// default pool adds a thread only when all it has are busy as work comes in, so chunks handed
// out in one go ran on two or three threads however many the user asked for. Null when the
// system cannot make it or keep them.
inline PTP_CALLBACK_ENVIRON PoolOf(int helpers) {
    static std::mutex lock;
    static PTP_POOL pool = nullptr;
    static TP_CALLBACK_ENVIRON environment;
    static int kept = 0;
    std::lock_guard<std::mutex> hold(lock);
    if (!pool) {
        pool = CreateThreadpool(nullptr);
        if (!pool) return nullptr;
        InitializeThreadpoolEnvironment(&environment);
        SetThreadpoolCallbackPool(&environment, pool);
    }
    if (helpers > kept) {
        if (!SetThreadpoolThreadMinimum(pool, DWORD(helpers))) return nullptr;
        kept = helpers;
    }
    return &environment;
}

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
    PTP_CALLBACK_ENVIRON pool = face_chunks::PoolOf(threads - 1);
    PTP_WORK helpers =
        pool ? CreateThreadpoolWork(face_chunks::Job<Work>::RunInPool, &job, pool) : nullptr;
    if (helpers)
        for (int i = 1; i < threads; ++i) SubmitThreadpoolWork(helpers);
    job.Run();
    if (helpers) {
        WaitForThreadpoolWorkCallbacks(helpers, FALSE);
        CloseThreadpoolWork(helpers);
    }
}
