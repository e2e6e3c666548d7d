#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#endif

// The host's own work on whole geometry arrays (copying, filling and releasing a million
// elements at a time, as every evaluation of a dense mesh does) split into runs that go side by
// side on the process's thread pool, inside the call. Arrays of a few hundred kilobytes stay on
// the calling thread: handing them out would cost more than the work.

// The threads the host's bulk work may use: the machine's count unless HostSetWorkerThreads
// forced one.
int HostBulkThreads();

namespace bulk_work {

// Bytes of one run: large enough that claiming it costs nothing beside its work.
constexpr size_t kRunBytes = size_t(256) << 10;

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

#ifdef _WIN32
    static void CALLBACK RunInPool(PTP_CALLBACK_INSTANCE, void* job, PTP_WORK) {
        static_cast<Job*>(job)->Run();
    }
#endif
};

}  // namespace bulk_work

// Calls work(first, last) for runs that together cover [0, count) of elements of elementBytes
// each; work must not throw. Runs a pool that cannot take them leaves over run on the caller.
template <class Work>
void ForEachRun(size_t count, size_t elementBytes, Work&& work) {
    const size_t run =
        std::max<size_t>(1, bulk_work::kRunBytes / std::max<size_t>(1, elementBytes));
    const size_t runs = (count + run - 1) / run;
    const size_t threads = std::min(static_cast<size_t>(HostBulkThreads()), runs / 2);
#ifdef _WIN32
    if (threads > 1) {
        bulk_work::Job<Work> job(work, count, run);
        PTP_WORK helpers = CreateThreadpoolWork(bulk_work::Job<Work>::RunInPool, &job, nullptr);
        if (helpers)
            for (size_t i = 1; i < threads; ++i) SubmitThreadpoolWork(helpers);
        job.Run();
        if (helpers) {
            WaitForThreadpoolWorkCallbacks(helpers, FALSE);
            CloseThreadpoolWork(helpers);
        }
        return;
    }
#endif
    if (count > 0) work(size_t(0), count);
}
