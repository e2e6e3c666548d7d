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

std::atomic<char*> regionBase{nullptr};
std::atomic<char*> regionEnd{nullptr};
std::atomic<size_t> pagesInUse{0};
std::atomic<size_t> sharedLiveBlocks{0};
std::atomic<size_t> sharedLiveBytes{0};

namespace {

constexpr size_t kCommitStep = size_t(1) << 20;
// Address space for small blocks, tried from the largest; pages are committed as they are
// needed, so only what is used costs memory.
constexpr size_t kRegionSizes[] = {size_t(64) << 30, size_t(16) << 30, size_t(4) << 30,
                                   size_t(1) << 30};

// What all threads share, under one lock: the region's pages, the full lists and unused
// carvings that caches gave back, and the list of caches. Blocks that no kept list could take
// wait in one list per class.
struct Depot {
    HeapLock lock;
    char* base = nullptr;
    size_t reserved = 0;
    size_t committed = 0;
    std::vector<FreeList> full[kClassCount + 1];
    FreeList loose[kClassCount + 1];
    std::vector<Carving> carvings[kClassCount + 1];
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
std::atomic<DWORD> tlsIndex{TLS_OUT_OF_INDEXES};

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
        char* p = ReserveAddressSpace(size);
        if (!p) continue;
        d.base = p;
        d.reserved = size;
        regionEnd.store(p + size, std::memory_order_relaxed);
        regionBase.store(p, std::memory_order_release);
        return;
    }
}

// Appends a list to another.
void Join(FreeList& to, const FreeList& from) {
    if (from.count == 0) return;
    SetNext(from.tail, to.head);
    if (to.count == 0) to.tail = from.tail;
    to.head = from.head;
    to.count += from.count;
}

// Keeps a list of the class in the depot. Under the lock.
void Store(Depot& d, int sizeClass, FreeList& list) {
    if (list.count == 0) return;
    try {
        d.full[sizeClass].push_back(list);
    } catch (const std::bad_alloc&) {
        Join(d.loose[sizeClass], list);
    }
    list = FreeList();
}

// Gives every cache whose thread has ended back to the depot. Under the lock.
void TakeEndedCaches(Depot& d) {
    if (endedCaches.load(std::memory_order_acquire) == 0) return;
    for (ThreadCache* cache = d.caches; cache;) {
        ThreadCache* next = cache->next;
        if (cache->ended.load(std::memory_order_acquire)) {
            for (int c = 1; c <= kClassCount; ++c) {
                ThreadCache::Bin& bin = cache->bins[c];
                Store(d, c, bin.list);
                Store(d, c, bin.spare);
                if (bin.carving.next != bin.carving.end) {
                    try {
                        d.carvings[c].push_back(bin.carving);
                    } catch (const std::bad_alloc&) {
                        // The carving stays out of use; nothing is corrupted.
                    }
                }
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
    pagesInUse.store(index + 1, std::memory_order_release);
    char* first = page + kFirstBlock;
    return {first, first + blocks * ClassBytes(sizeClass)};
}

void* Carve(Carving& carving, int sizeClass) {
    void* p = carving.next;
    carving.next += ClassBytes(sizeClass);
    return p;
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
    if (bin.spare.count > 0) {
        std::swap(bin.list, bin.spare);
        return Pop(bin.list);
    }
    Depot& d = TheDepot();
    std::lock_guard<HeapLock> hold(d.lock);
    TakeEndedCaches(d);
    std::vector<FreeList>& full = d.full[sizeClass];
    if (!full.empty()) {
        bin.list = full.back();
        full.pop_back();
        return Pop(bin.list);
    }
    if (d.loose[sizeClass].count > 0) {
        std::swap(bin.list, d.loose[sizeClass]);
        return Pop(bin.list);
    }
    std::vector<Carving>& carvings = d.carvings[sizeClass];
    if (!carvings.empty()) {
        bin.carving = carvings.back();
        carvings.pop_back();
    } else {
        bin.carving = NewPage(d, sizeClass);
        if (!bin.carving.next) return nullptr;
    }
    return Carve(bin.carving, sizeClass);
}

void ListFull(ThreadCache::Bin& bin, int sizeClass) {
    if (bin.spare.count > 0) {
        Depot& d = TheDepot();
        std::lock_guard<HeapLock> hold(d.lock);
        Store(d, sizeClass, bin.spare);
    }
    std::swap(bin.list, bin.spare);
}

void FreeWithoutCache(void* p, int sizeClass) {
    Depot& d = TheDepot();
    std::lock_guard<HeapLock> hold(d.lock);
    FreeList& loose = d.loose[sizeClass];
    SetNext(p, loose.head);
    if (loose.count == 0) loose.tail = p;
    loose.head = p;
    ++loose.count;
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
