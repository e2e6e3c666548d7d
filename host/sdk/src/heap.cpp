#include "hostsdk/heap.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "heap_large.h"
#include "heap_small.h"

// The host heap: small blocks from per-thread caches over size-class pages (heap_small), large
// ones from the C run-time (heap_large). Any thread may allocate, and free what any other made.
namespace hostheap {

// What the fast paths below read on every block: defined here, they are reached directly.
std::atomic<char*> regionBase{nullptr};
std::atomic<char*> regionEnd{nullptr};
std::atomic<size_t> pagesInUse{0};
std::atomic<uint8_t>* pageHasFree = nullptr;
#ifdef _WIN32
std::atomic<DWORD> tlsIndex{TLS_OUT_OF_INDEXES};
#endif

}  // namespace hostheap

namespace {

using namespace hostheap;

// Requests refused on purpose, for tests: after `failAfter` more requests, all fail. While
// they do, no request takes HostMalloc's fast path, whose bound is then 0.
std::atomic<bool> failing{false};
std::atomic<long> failAfter{0};
std::atomic<size_t> fastBound{kSmallLimit + 1};

bool Refused() {
    return failing.load(std::memory_order_relaxed) &&
           failAfter.fetch_sub(1, std::memory_order_relaxed) <= 0;
}

// A pointer into the small blocks' region but not into a page in use is none of the heap's.
bool IsSmall(const void* block) {
    if (InPageInUse(block)) return true;
    if (InSmallRegion(block)) Corrupt("not a block of the host heap", block);
    return false;
}

size_t RequestedOf(const void* block) {
    return IsSmall(block) ? SmallRequested(block) : LargeRequested(block);
}

// Every request but those the fast path of HostMalloc serves; with zeroed, its bytes are zero
// (a large block fresh from the C run-time comes so without being written).
#ifdef _MSC_VER
__declspec(noinline)
#else
__attribute__((noinline))
#endif
    void* Allocate(size_t size, size_t capacity, bool zeroed = false) {
    if (Refused()) return nullptr;
    ThreadCache* cache = CurrentCache();
    if (!cache) return nullptr;
    if (size <= kSmallLimit)
        if (void* p = SmallAlloc(cache, size)) {
            if (zeroed) std::memset(p, 0, size);
            return p;
        }
    // Large, or small when the small blocks' region is full.
    return LargeAlloc(size, capacity < size ? size : capacity, zeroed);
}

// Every free but those the fast path of HostFree serves.
#ifdef _MSC_VER
__declspec(noinline)
#else
__attribute__((noinline))
#endif
    void Release(void* block) {
    if (!block) return;
    if (IsSmall(block))
        SmallFree(CurrentCache(), block);
    else
        LargeFree(block);
}

}  // namespace

extern "C" {

void* HostMalloc(size_t size) {
    ThreadCache* cache = SlotCacheNoCall();
    void* p;
    if (cache && size < fastBound.load(std::memory_order_relaxed) && SmallAllocFast(cache, size, p))
        return p;
    return Allocate(size, size);
}

void* HostCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return Allocate(count * size, count * size, true);
}

void HostFree(void* block) {
    if (ThreadCache* cache = SlotCacheNoCall())
        if (InPageInUse(block) && SmallFreeFast(cache, block)) return;
    Release(block);
}

void* HostRealloc(void* block, size_t size) {
    if (!block) return HostMalloc(size);
    const size_t old = RequestedOf(block);
    if (IsSmall(block) ? SmallResizeInPlace(CurrentCache(), block, size)
                       : LargeResizeInPlace(block, size))
        return block;
    // Growth by half again at least, so that a block grown step by step is copied rarely.
    const size_t roomy = old + old / 2;
    void* moved = Allocate(size, size > old && roomy > size ? roomy : size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    Release(block);
    return moved;
}

size_t HostHeapLiveBlocks() {
    size_t small, smallBytes, large, largeBytes;
    LiveSmallBlocks(small, smallBytes);
    LiveLargeBlocks(large, largeBytes);
    return small + large;
}

size_t HostHeapLiveBytes() {
    size_t small, smallBytes, large, largeBytes;
    LiveSmallBlocks(small, smallBytes);
    LiveLargeBlocks(large, largeBytes);
    return smallBytes + largeBytes;
}

long HostHeapFailAfter(long requests) {
    const bool wasFailing = failing.load(std::memory_order_relaxed);
    const long left = failAfter.exchange(requests, std::memory_order_relaxed);
    failing.store(requests >= 0, std::memory_order_relaxed);
    fastBound.store(requests >= 0 ? 0 : kSmallLimit + 1, std::memory_order_relaxed);
    return wasFailing ? (left > 0 ? left : 0) : -1;
}

}  // extern "C"
