#pragma once

// Header-only, for hostsdk.dll and host.exe alike: each module builds its own copy.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace pool_runs {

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
// calling thread and on up to `helpers` threads of the process's pool, inside the call; work
// must not throw. Runs the pool cannot take are left to the caller.
template <class Work>
void RunOnPool(size_t count, size_t run, size_t helpers, Work& work) {
    pool_runs::Job<Work> job(work, count, run);
    PTP_WORK pool =
        helpers ? CreateThreadpoolWork(pool_runs::Job<Work>::RunInPool, &job, nullptr) : nullptr;
    if (pool)
        for (size_t i = 0; i < helpers; ++i) SubmitThreadpoolWork(pool);
    job.Run();
    if (pool) {
        WaitForThreadpoolWorkCallbacks(pool, FALSE);
        CloseThreadpoolWork(pool);
    }
}
