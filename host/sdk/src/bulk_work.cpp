/*
 * Picks the thread count for bulk work: a forced positive count wins, otherwise the hardware's,
 * with an unknown count of 0 raised to 1.
 */
#include "bulk_work.h"

#include <thread>

#include "hostsdk/worker_threads.h"

namespace {
std::atomic<int> forcedThreads{0};
}

int HostBulkThreads() {
    const int forced = forcedThreads.load(std::memory_order_relaxed);
    if (forced > 0) return forced;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void HostSetWorkerThreads(int threads) {
    forcedThreads.store(threads > 0 ? threads : 0, std::memory_order_relaxed);
}
