#include "heap_large.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "heap_lock.h"
#include "heap_small.h"
#include "stream_zero.h"

namespace hostheap {

namespace {

constexpr uint64_t kLive = 0x7A5EB10C4C617267u;
constexpr uint64_t kFreed = 0x7A5EB10CF5EEDB10u;

struct LargeHeader {
    uint64_t tag;
    uint64_t requested;
    uint64_t capacity;
    uint64_t unused;
};
static_assert(sizeof(LargeHeader) % 16 == 0, "the header keeps payloads aligned");

LargeHeader* HeaderOf(const void* p, const char* use) {
    LargeHeader* h =
        reinterpret_cast<LargeHeader*>(const_cast<char*>(static_cast<const char*>(p))) - 1;
    if (h->tag == kFreed) Corrupt(use, p);
    if (h->tag != kLive) Corrupt("not a block of the host heap", p);
    return h;
}

void* PayloadOf(LargeHeader* h) {
    return h + 1;
}

std::atomic<size_t> liveBlocks{0};
std::atomic<size_t> liveBytes{0};

// A mesh evaluated again and again asks for the same big arrays each time; handing back a
// freed one spares the system a fresh page, and a page fault, for every 4 KiB of it.
constexpr int kCacheSlots = 16;
constexpr size_t kCacheBytes = size_t(512) << 20;

struct LargeCache {
    HeapLock lock;
    LargeHeader* blocks[kCacheSlots] = {};
    int count = 0;
    size_t bytes = 0;
};

LargeCache& TheCache() {
    static LargeCache* cache = new LargeCache;  // never destroyed: blocks are freed until the end
    return *cache;
}

bool Fits(size_t capacity, size_t size) {
    return size > kSmallLimit && size <= capacity && capacity / 2 <= size;
}

// The smallest cached block that holds size bytes without wasting more than half of it.
LargeHeader* TakeCached(size_t size) {
    LargeCache& cache = TheCache();
    std::lock_guard<HeapLock> hold(cache.lock);
    int best = -1;
    for (int i = 0; i < cache.count; ++i)
        if (Fits(cache.blocks[i]->capacity, size) &&
            (best < 0 || cache.blocks[i]->capacity < cache.blocks[best]->capacity))
            best = i;
    if (best < 0) return nullptr;
    LargeHeader* h = cache.blocks[best];
    cache.bytes -= h->capacity;
    cache.blocks[best] = cache.blocks[--cache.count];
    return h;
}

// Keeps a freed block, giving the oldest back to the C run-time when the cache is full.
void Keep(LargeHeader* h) {
    if (h->capacity > kCacheBytes) {
        std::free(h);
        return;
    }
    LargeCache& cache = TheCache();
    std::lock_guard<HeapLock> hold(cache.lock);
    while (cache.count == kCacheSlots || cache.bytes + h->capacity > kCacheBytes) {
        LargeHeader* oldest = cache.blocks[0];
        cache.bytes -= oldest->capacity;
        for (int i = 1; i < cache.count; ++i) cache.blocks[i - 1] = cache.blocks[i];
        --cache.count;
        std::free(oldest);
    }
    cache.blocks[cache.count++] = h;
    cache.bytes += h->capacity;
}

}  // namespace

void* LargeAlloc(size_t size, size_t capacity, bool zeroed) {
    LargeHeader* h = TakeCached(size);
    if (h) {
        if (zeroed) StreamZero(PayloadOf(h), size);
    } else {
        if (capacity > SIZE_MAX - sizeof(LargeHeader)) return nullptr;
        // The system's fresh pages are zero already: calloc need not write them.
        const size_t bytes = sizeof(LargeHeader) + capacity;
        h = static_cast<LargeHeader*>(zeroed ? std::calloc(1, bytes) : std::malloc(bytes));
        if (!h) return nullptr;
        h->capacity = capacity;
    }
    h->tag = kLive;
    h->requested = size;
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(size, std::memory_order_relaxed);
    return PayloadOf(h);
}

size_t LargeFree(void* p) {
    LargeHeader* h = HeaderOf(p, "a block freed twice");
    const size_t requested = h->requested;
    h->tag = kFreed;
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    liveBytes.fetch_sub(requested, std::memory_order_relaxed);
    Keep(h);
    return requested;
}

size_t LargeRequested(const void* p) {
    return HeaderOf(p, "a freed block resized")->requested;
}

bool LargeResizeInPlace(void* p, size_t size) {
    LargeHeader* h = HeaderOf(p, "a freed block resized");
    if (!Fits(h->capacity, size)) return false;
    liveBytes.fetch_add(size - h->requested, std::memory_order_relaxed);
    h->requested = size;
    return true;
}

void LiveLargeBlocks(size_t& blocks, size_t& bytes) {
    blocks = liveBlocks.load(std::memory_order_relaxed);
    bytes = liveBytes.load(std::memory_order_relaxed);
}

}  // namespace hostheap
