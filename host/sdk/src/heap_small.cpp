#include "heap_small.h"

#include "heap_lock.h"

#ifndef _WIN32
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace hostheap {

// The region's bounds and the thread slot are defined beside HostMalloc and HostFree, which
// then reach them directly rather than through a pointer to each.
std::atomic<size_t> sharedLiveBlocks{0};
std::atomic<size_t> sharedLiveBytes{0};

namespace {

constexpr size_t kCommitStep = size_t(1) << 20;
// Address space for small blocks, tried from the largest; pages are committed as they are
// needed, so only what is used costs memory.
constexpr size_t kRegionSizes[] = {size_t(64) << 30, size_t(16) << 30, size_t(4) << 30,
                                   size_t(1) << 30};

// What all threads share, under one lock: the region's pages, which class each page is of and
// whether a thread has taken it, and the list of caches.
struct Depot {
    HeapLock lock;
    char* base = nullptr;
    size_t reserved = 0;
    size_t committed = 0;
    uint8_t* pageClass = nullptr;
    uint8_t* pageTaken = nullptr;
    ThreadCache* caches = nullptr;
};

Depot& TheDepot() {
    static Depot* depot = new Depot;  // never destroyed: blocks are freed until the very end
    return *depot;
}

std::atomic<int> endedCaches{0};

void ThreadEnded(ThreadCache* cache);

}  // namespace

// The operating system's part: address space for the region, and a slot per thread that finds
// the thread's cache and tells when the thread ends.
#ifdef _WIN32
namespace {

DWORD flsIndex = FLS_OUT_OF_INDEXES;

char* ReserveAddressSpace(size_t size) {
    return static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
}
bool Commit(char* p, size_t size) {
    return VirtualAlloc(p, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// The fiber-local slot only holds the cache for the call made when the thread ends.
void CALLBACK FiberSlotFreed(void* cache) {
    ThreadEnded(static_cast<ThreadCache*>(cache));
}
void MakeSlots() {
    flsIndex = FlsAlloc(FiberSlotFreed);
    tlsIndex.store(TlsAlloc(), std::memory_order_relaxed);
}
bool SetSlot(ThreadCache* cache) {
    const DWORD index = tlsIndex.load(std::memory_order_relaxed);
    if (index == TLS_OUT_OF_INDEXES || !TlsSetValue(index, cache)) return false;
    if (cache && flsIndex != FLS_OUT_OF_INDEXES) FlsSetValue(flsIndex, cache);
    return true;
}

}  // namespace
#else
thread_local ThreadCache* threadCache = nullptr;

namespace {

pthread_key_t endKey;
bool haveEndKey = false;

char* ReserveAddressSpace(size_t size) {
    // Pages are aligned to their size: the reservation is made one page larger.
    void* p = mmap(nullptr, size + kPageSize, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<char*>((address + kPageSize - 1) & ~(kPageSize - 1));
}
bool Commit(char* p, size_t size) {
    return mprotect(p, size, PROT_READ | PROT_WRITE) == 0;
}

void KeyFreed(void* cache) {
    ThreadEnded(static_cast<ThreadCache*>(cache));
}
void MakeSlots() {
    haveEndKey = pthread_key_create(&endKey, KeyFreed) == 0;
}
bool SetSlot(ThreadCache* cache) {
    threadCache = cache;
    if (cache && haveEndKey) pthread_setspecific(endKey, cache);
    return true;
}

}  // namespace
#endif

namespace {

// The thread has ended: its cache waits for another thread to take its blocks.
void ThreadEnded(ThreadCache* cache) {
    if (!cache) return;
    cache->ended.store(true, std::memory_order_release);
    endedCaches.fetch_add(1, std::memory_order_release);
    SetSlot(nullptr);
}

void ReserveRegion(Depot& d) {
    for (size_t size : kRegionSizes) {
        const size_t pages = size / kPageSize;
        uint8_t* classes = static_cast<uint8_t*>(std::calloc(pages, 2));
        auto* hasFree = static_cast<std::atomic<uint8_t>*>(std::calloc(pages, 1));
        char* p = classes && hasFree ? ReserveAddressSpace(size) : nullptr;
        if (!p) {
            std::free(classes);
            std::free(hasFree);
            continue;
        }
        d.pageClass = classes;
        d.pageTaken = classes + pages;
        pageHasFree = hasFree;
        d.base = p;
        d.reserved = size;
        regionEnd.store(p + size, std::memory_order_relaxed);
        regionBase.store(p, std::memory_order_release);
        return;
    }
}

// Where the blocks of a page of the class end.
char* PageEnd(size_t page, int sizeClass) {
    return regionBase.load(std::memory_order_relaxed) + page * kPageSize + kFirstBlock +
           BlocksPerPage(sizeClass) * ClassBytes(sizeClass);
}

// Gives the carving's page back. A page searched to its end holds free blocks only where a
// free since has marked it so; one left before (by a thread that ended) is marked at once.
// Under the lock.
void GiveBack(Depot& d, int sizeClass, Carving& carving) {
    if (carving.page == kNoPage) return;
    d.pageTaken[carving.page] = 0;
    if (carving.next != carving.end || carving.scan != PageEnd(carving.page, sizeClass))
        pageHasFree[carving.page].store(1, std::memory_order_release);
    carving = Carving();
}

// Gives every cache whose thread has ended back to the depot. Under the lock.
void TakeEndedCaches(Depot& d) {
    if (endedCaches.load(std::memory_order_acquire) == 0) return;
    for (ThreadCache* cache = d.caches; cache;) {
        ThreadCache* next = cache->next;
        if (cache->ended.load(std::memory_order_acquire)) {
            for (int c = 1; c <= kClassCount; ++c) {
                GiveBack(d, c, cache->bins[c].carving);
            }
            sharedLiveBlocks.fetch_add(cache->liveBlocks.load(std::memory_order_relaxed),
                                       std::memory_order_relaxed);
            sharedLiveBytes.fetch_add(cache->liveBytes.load(std::memory_order_relaxed),
                                      std::memory_order_relaxed);
            (cache->prev ? cache->prev->next : d.caches) = next;
            if (next) next->prev = cache->prev;
            delete cache;
            endedCaches.fetch_sub(1, std::memory_order_relaxed);
        }
        cache = next;
    }
}

// A new page of the class, as a carving of all its blocks. Under the lock.
Carving NewPage(Depot& d, int sizeClass) {
    if (!d.base) ReserveRegion(d);
    const size_t index = pagesInUse.load(std::memory_order_relaxed);
    if (!d.base || (index + 1) * kPageSize > d.reserved) return {};
    if ((index + 1) * kPageSize > d.committed) {
        if (!Commit(d.base + d.committed, kCommitStep)) return {};
        d.committed += kCommitStep;
    }
    char* page = d.base + index * kPageSize;
    const size_t blocks = BlocksPerPage(sizeClass);
    // The first 4 KiB: no block starts in them, and the header lies over the first state byte.
    for (size_t g = 0; g < kFirstBlock / kGranule; ++g)
        new (page + g) std::atomic<uint8_t>(kNoBlock);
    new (page) PageHeader{static_cast<uint8_t>(kClassTag | sizeClass)};
    for (size_t g = kFirstBlock / kGranule; g < kStateBytes; ++g) {
        const size_t granule = g - kFirstBlock / kGranule;
        const bool starts = granule % static_cast<size_t>(sizeClass) == 0 &&
                            granule / static_cast<size_t>(sizeClass) < blocks;
        new (page + g) std::atomic<uint8_t>(starts ? kFree : kNoBlock);
    }
    d.pageClass[index] = static_cast<uint8_t>(sizeClass);
    d.pageTaken[index] = 1;
    pagesInUse.store(index + 1, std::memory_order_release);
    char* first = page + kFirstBlock;
    char* end = first + blocks * ClassBytes(sizeClass);
    return {first, end, end, index};
}

// The lowest page of the class that holds free blocks and that no thread has taken, taken for
// the carving, searched from its first block; false when there is none. Under the lock.
bool TakeFreePage(Depot& d, int sizeClass, Carving& carving) {
    const size_t pages = pagesInUse.load(std::memory_order_relaxed);
    for (size_t i = 0; i < pages; ++i) {
        if (!pageHasFree[i].load(std::memory_order_relaxed) || d.pageClass[i] != sizeClass ||
            d.pageTaken[i])
            continue;
        // Cleared before the search: a block freed from now on sets it again.
        if (!pageHasFree[i].exchange(0, std::memory_order_acq_rel)) continue;
        d.pageTaken[i] = 1;
        char* first = d.base + i * kPageSize + kFirstBlock;
        carving = {first, first, first, i};
        return true;
    }
    return false;
}

// Finds the next run of free blocks of the carving's page after its search point: true with the
// run in the carving, false when the page has no more.
bool NextRun(Carving& carving, int sizeClass) {
    const size_t step = ClassBytes(sizeClass);
    char* const pageEnd = PageEnd(carving.page, sizeClass);
    char* p = carving.scan;
    while (p < pageEnd && StateOf(p).load(std::memory_order_acquire) != kFree) p += step;
    if (p == pageEnd) {
        carving.scan = pageEnd;
        return false;
    }
    char* end = p + step;
    while (end < pageEnd && StateOf(end).load(std::memory_order_acquire) == kFree) end += step;
    carving.next = p;
    carving.end = end;
    carving.scan = end;
    return true;
}

}  // namespace

void Corrupt(const char* what, const void* p) {
    std::fprintf(stderr, "host heap: %s: %p\n", what, p);
    std::fflush(stderr);
    std::abort();
}

ThreadCache* NewCache() {
    static std::once_flag slots;
    std::call_once(slots, MakeSlots);
    ThreadCache* cache = new (std::nothrow) ThreadCache;
    if (!cache || !SetSlot(cache)) {
        delete cache;
        return nullptr;
    }
    Depot& d = TheDepot();
    std::lock_guard<HeapLock> hold(d.lock);
    cache->next = d.caches;
    if (d.caches) d.caches->prev = cache;
    d.caches = cache;
    return cache;
}

void* TakeSlow(ThreadCache::Bin& bin, int sizeClass) {
    Carving& carving = bin.carving;
    Depot& d = TheDepot();
    for (;;) {
        if (carving.page != kNoPage && NextRun(carving, sizeClass)) break;
        std::lock_guard<HeapLock> hold(d.lock);
        TakeEndedCaches(d);
        GiveBack(d, sizeClass, carving);
        if (TakeFreePage(d, sizeClass, carving)) continue;
        carving = NewPage(d, sizeClass);
        if (!carving.next) {
            carving = Carving();
            return nullptr;
        }
        break;
    }
    void* p = carving.next;
    carving.next += ClassBytes(sizeClass);
    return p;
}

size_t SmallRequested(const void* p) {
    int sizeClass;
    size_t requested;
    LiveStateAt(p, sizeClass, requested, "a freed block resized");
    return requested;
}

bool SmallResizeInPlace(ThreadCache* cache, void* p, size_t size) {
    int sizeClass;
    size_t requested;
    std::atomic<uint8_t>& state = LiveStateAt(p, sizeClass, requested, "a freed block resized");
    if (size > kSmallLimit || ClassOf(size) != sizeClass) return false;
    state.store(static_cast<uint8_t>(ClassBytes(sizeClass) - size), std::memory_order_relaxed);
    CountLive(cache, 0, size - requested);
    return true;
}

void LiveSmallBlocks(size_t& blocks, size_t& bytes) {
    Depot& d = TheDepot();
    // The lock keeps the list of caches, and an ended thread's cache folded into the shared
    // counts is counted once.
    std::lock_guard<HeapLock> hold(d.lock);
    blocks = sharedLiveBlocks.load(std::memory_order_relaxed);
    bytes = sharedLiveBytes.load(std::memory_order_relaxed);
    for (const ThreadCache* cache = d.caches; cache; cache = cache->next) {
        blocks += cache->liveBlocks.load(std::memory_order_relaxed);
        bytes += cache->liveBytes.load(std::memory_order_relaxed);
    }
}

}  // namespace hostheap
