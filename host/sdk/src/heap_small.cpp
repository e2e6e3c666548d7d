#include "heap_small.h"

#ifndef _WIN32
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <new>
#include <vector>

namespace hostheap {

std::atomic<char*> regionBase{nullptr};
std::atomic<char*> regionEnd{nullptr};
std::atomic<size_t> pagesInUse{0};

namespace {

constexpr size_t kCommitStep = size_t(1) << 20;
// Address space for small blocks, tried from the largest; pages are committed as they are
// needed, so only what is used costs memory.
constexpr size_t kRegionSizes[] = {size_t(64) << 30, size_t(16) << 30, size_t(4) << 30,
                                   size_t(1) << 30};

// What all threads share, under one lock: the region's pages, the magazines and unused
// carvings that caches gave back, the list of caches, and the counts of caches that are gone.
// Blocks that no magazine could be had for wait in a list linked through their first bytes.
struct Depot {
    std::mutex lock;
    char* base = nullptr;
    size_t reserved = 0;
    size_t committed = 0;
    std::vector<Magazine*> full[kClassCount + 1];
    std::vector<Magazine*> empty;
    std::vector<Carving> carvings[kClassCount + 1];
    void* overflow[kClassCount + 1] = {};
    ThreadCache* caches = nullptr;
    int64_t goneBlocks = 0;
    int64_t goneBytes = 0;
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
    void* p = mmap(nullptr, size + kPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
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

void* NextOf(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}
void SetNext(void* block, void* next) {
    std::memcpy(block, &next, sizeof next);
}

// Under the lock, as are the two below.
void Overflow(Depot& d, int sizeClass, void* p) {
    SetNext(p, d.overflow[sizeClass]);
    d.overflow[sizeClass] = p;
}

// Keeps a magazine in the depot: with the full ones of its class or the empty ones. When the
// depot has no room for it, its blocks go to the overflow list.
void Store(Depot& d, int sizeClass, Magazine* m) {
    try {
        if (m->count > 0)
            d.full[sizeClass].push_back(m);
        else
            d.empty.push_back(m);
        return;
    } catch (const std::bad_alloc&) {
    }
    while (m->count > 0) Overflow(d, sizeClass, m->blocks[--m->count]);
    delete m;
}

Magazine* EmptyMagazine(Depot& d) {
    if (d.empty.empty()) return new (std::nothrow) Magazine;
    Magazine* m = d.empty.back();
    d.empty.pop_back();
    return m;
}

// Gives every cache whose thread has ended back to the depot. Under the lock.
void TakeEndedCaches(Depot& d) {
    if (endedCaches.load(std::memory_order_acquire) == 0) return;
    for (ThreadCache* cache = d.caches; cache;) {
        ThreadCache* next = cache->next;
        if (cache->ended.load(std::memory_order_acquire)) {
            for (int c = 1; c <= kClassCount; ++c) {
                ThreadCache::Bin& bin = cache->bins[c];
                for (Magazine* m : {bin.loaded, bin.spare})
                    if (m) Store(d, c, m);
                if (bin.carving.next != bin.carving.end) {
                    try {
                        d.carvings[c].push_back(bin.carving);
                    } catch (const std::bad_alloc&) {
                        // The carving stays out of use; nothing is corrupted.
                    }
                }
            }
            d.goneBlocks += cache->blocks.load(std::memory_order_relaxed);
            d.goneBytes += cache->bytes.load(std::memory_order_relaxed);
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
    new (page) PageHeader{static_cast<uint32_t>(sizeClass), static_cast<uint32_t>(blocks)};
    for (size_t g = kFirstBlock / kGranule; g < kStateBytes; ++g) {
        const size_t granule = g - kFirstBlock / kGranule;
        const bool starts = granule % static_cast<size_t>(sizeClass) == 0 &&
                            granule / static_cast<size_t>(sizeClass) < blocks;
        new (page + g) std::atomic<uint8_t>(starts ? kFree : kNoBlock);
    }
    // The header's own state bytes, and those of the state bytes, say no block starts there.
    for (size_t g = sizeof(PageHeader); g < kFirstBlock / kGranule; ++g)
        new (page + g) std::atomic<uint8_t>(kNoBlock);
    pagesInUse.store(index + 1, std::memory_order_release);
    char* first = page + kFirstBlock;
    return {first, first + blocks * ClassBytes(sizeClass)};
}

void* Carve(Carving& carving, int sizeClass) {
    void* p = carving.next;
    carving.next += ClassBytes(sizeClass);
    return p;
}

// Live blocks and bytes of every thread, with those of threads gone.
void Totals(int64_t& blocks, int64_t& bytes) {
    Depot& d = TheDepot();
    std::lock_guard<std::mutex> hold(d.lock);
    TakeEndedCaches(d);
    blocks = d.goneBlocks;
    bytes = d.goneBytes;
    for (ThreadCache* cache = d.caches; cache; cache = cache->next) {
        blocks += cache->blocks.load(std::memory_order_relaxed);
        bytes += cache->bytes.load(std::memory_order_relaxed);
    }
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
    std::lock_guard<std::mutex> hold(d.lock);
    cache->next = d.caches;
    if (d.caches) d.caches->prev = cache;
    d.caches = cache;
    return cache;
}

void* TakeSlow(ThreadCache::Bin& bin, int sizeClass) {
    if (bin.spare && bin.spare->count > 0) {
        std::swap(bin.loaded, bin.spare);
        return bin.loaded->blocks[--bin.loaded->count];
    }
    if (bin.carving.next != bin.carving.end) return Carve(bin.carving, sizeClass);
    Depot& d = TheDepot();
    std::lock_guard<std::mutex> hold(d.lock);
    TakeEndedCaches(d);
    std::vector<Magazine*>& full = d.full[sizeClass];
    if (!full.empty()) {
        if (bin.loaded) Store(d, sizeClass, bin.loaded);
        bin.loaded = full.back();
        full.pop_back();
        return bin.loaded->blocks[--bin.loaded->count];
    }
    if (void* p = d.overflow[sizeClass]) {
        d.overflow[sizeClass] = NextOf(p);
        return p;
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

void KeepSlow(ThreadCache::Bin& bin, int sizeClass, void* p) {
    // The loaded magazine is full, or there is none yet.
    if (bin.loaded && bin.spare && bin.spare->count == 0) {
        std::swap(bin.loaded, bin.spare);
        bin.loaded->blocks[bin.loaded->count++] = p;
        return;
    }
    Depot& d = TheDepot();
    std::lock_guard<std::mutex> hold(d.lock);
    Magazine* m = EmptyMagazine(d);
    if (!m) return Overflow(d, sizeClass, p);
    if (bin.spare) Store(d, sizeClass, bin.spare);
    bin.spare = bin.loaded;
    bin.loaded = m;
    m->blocks[m->count++] = p;
}

void FreeWithoutCache(void* p, int sizeClass, int64_t requested) {
    Depot& d = TheDepot();
    std::lock_guard<std::mutex> hold(d.lock);
    Overflow(d, sizeClass, p);
    --d.goneBlocks;
    d.goneBytes -= requested;
}

size_t SmallRequested(const void* p) {
    int sizeClass;
    const uint8_t slack =
        LiveStateAt(p, sizeClass, "a freed block resized").load(std::memory_order_relaxed);
    return ClassBytes(sizeClass) - slack;
}

bool SmallResizeInPlace(ThreadCache* cache, void* p, size_t size) {
    int sizeClass;
    std::atomic<uint8_t>& state = LiveStateAt(p, sizeClass, "a freed block resized");
    if (size > kSmallLimit || ClassOf(size) != sizeClass) return false;
    const size_t old = ClassBytes(sizeClass) - state.load(std::memory_order_relaxed);
    state.store(static_cast<uint8_t>(ClassBytes(sizeClass) - size), std::memory_order_relaxed);
    Count(cache, 0, static_cast<int64_t>(size) - static_cast<int64_t>(old));
    return true;
}

void Count(ThreadCache* cache, int64_t blocks, int64_t bytes) {
    if (cache) {
        cache->Count(blocks, bytes);
        return;
    }
    Depot& d = TheDepot();
    std::lock_guard<std::mutex> hold(d.lock);
    d.goneBlocks += blocks;
    d.goneBytes += bytes;
}

size_t LiveBlocks() {
    int64_t blocks, bytes;
    Totals(blocks, bytes);
    return static_cast<size_t>(blocks);
}

size_t LiveBytes() {
    int64_t blocks, bytes;
    Totals(blocks, bytes);
    return static_cast<size_t>(bytes);
}

}  // namespace hostheap
