#pragma once

// Work split into runs on a thread pool, for the plug-ins and the host alike. Header-only: each
// module builds its own copy, with a pool of its own.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace pool_runs {

// This module's pool, which keeps as many threads as were ever asked for at once. The process's
// default pool adds a thread only when all it has are busy as work comes in, so work handed out
// in one go ran on two or three threads however many were asked for. Null when the system
// cannot make it or keep them.
inline PTP_CALLBACK_ENVIRON PoolOf(size_t helpers) {
    static std::mutex lock;
    static PTP_POOL pool = nullptr;
    static TP_CALLBACK_ENVIRON environment;
    static size_t kept = 0;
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
    size_t count, run;
    std::atomic<size_t> next{0};

    Job(Work& w, size_t n, size_t r) : work(w), count(n), run(r) {}

    void Run() {
        for (;;) {
            const size_t first = next.fetch_add(run, std::memory_order_relaxed);
            if (first >= count) return;
            work(first, std::min(count, first + run));
        }
    }

    static void CALLBACK RunInPool(PTP_CALLBACK_INSTANCE, void* job, PTP_WORK) {
        static_cast<Job*>(job)->Run();
    }
};

}  // namespace pool_runs

// Calls work(first, last) for runs of `run` elements that together cover [0, count), on the
// calling thread and on up to `helpers` threads of the module's pool, inside the call; work
// must not throw. Runs the pool cannot take are left to the caller.
template <class Work>
void RunOnPool(size_t count, size_t run, size_t helpers, Work& work) {
    pool_runs::Job<Work> job(work, count, run);
    PTP_CALLBACK_ENVIRON environment = helpers ? pool_runs::PoolOf(helpers) : nullptr;
    PTP_WORK pool = environment
                        ? CreateThreadpoolWork(pool_runs::Job<Work>::RunInPool, &job, environment)
                        : nullptr;
    if (pool)
        for (size_t i = 0; i < helpers; ++i) SubmitThreadpoolWork(pool);
    job.Run();
    if (pool) {
        WaitForThreadpoolWorkCallbacks(pool, FALSE);
        CloseThreadpoolWork(pool);
    }
}
