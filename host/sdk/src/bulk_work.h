#pragma once

#include <algorithm>
#include <cstddef>

#ifdef _WIN32
#include "common/pool_runs.h"
#endif

// The host's own work on whole geometry arrays (copying, filling and releasing a million
// elements at a time, as every evaluation of a dense mesh does) split into runs that go side by
// side on the process's thread pool, inside the call. Arrays of a few hundred kilobytes stay on
// the calling thread: handing them out would cost more than the work.

// The threads the host's bulk work may use: the machine's count unless HostSetWorkerThreads
// forced one.
int HostBulkThreads();

// Bytes of one run: large enough that claiming it costs nothing beside its work.
constexpr size_t kBulkRunBytes = size_t(256) << 10;

// Calls work(first, last) for runs that together cover [0, count) of elements of elementBytes
// each; work must not throw. Runs a pool that cannot take them leaves over run on the caller.
template <class Work>
void ForEachRun(size_t count, size_t elementBytes, Work&& work) {
    const size_t run = std::max<size_t>(1, kBulkRunBytes / std::max<size_t>(1, elementBytes));
    const size_t runs = (count + run - 1) / run;
    const size_t threads = std::min(static_cast<size_t>(HostBulkThreads()), runs / 2);
#ifdef _WIN32
    if (threads > 1) return RunOnPool(count, run, threads - 1, work);
#endif
    if (count > 0) work(size_t(0), count);
}
