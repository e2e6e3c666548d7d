#pragma once

#include <functional>

#include "hostsdk/heap.h"

// While it lives, the host heap grants the given number of requests for memory and refuses
// every one after, as a system out of memory would.
class HeapRunsOutAfter {
public:
    explicit HeapRunsOutAfter(long requests) { HostHeapFailAfter(requests); }
    ~HeapRunsOutAfter() { HostHeapFailAfter(-1); }
    HeapRunsOutAfter(const HeapRunsOutAfter&) = delete;
    HeapRunsOutAfter& operator=(const HeapRunsOutAfter&) = delete;
};

// The requests for memory that `operation` makes of the host heap.
inline long HeapRequestsOf(const std::function<void()>& operation) {
    constexpr long kPlenty = 1L << 30;
    HostHeapFailAfter(kPlenty);
    operation();
    return kPlenty - HostHeapFailAfter(-1);
}
