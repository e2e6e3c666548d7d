#pragma once

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <xmmintrin.h>

// Small blocks of the host heap: up to kSmallLimit bytes, in size classes 16 bytes apart, carved
// out of 64 KiB pages that one reserved region holds. A block has no header: its page says its
// class and keeps a state byte for it (free, or how far its request falls short of the class),
// so a pointer is checked exactly and a block freed twice is caught. Each thread allocates from
// and frees into a cache of its own; caches trade blocks with a shared depot in batches. The
// paths taken for nearly every block are here, inline; the rest is in heap_small.cpp.
namespace hostheap {

constexpr size_t kSmallLimit = 512;
constexpr size_t kGranule = 16;
constexpr int kClassCount = static_cast<int>(kSmallLimit / kGranule);
constexpr size_t kPageSize = size_t(64) << 10;

// Every 16 bytes of a page have a state byte: the first of a block says it is free or how
// many bytes short of its class its request was; the others say no block starts there.
constexpr uint8_t kFree = 0xFF;
constexpr uint8_t kNoBlock = 0xFE;

// A thread keeps the free blocks of a class in two magazines of kMagazine pointers each: it
// allocates from one and frees into it, and trades a full or empty one with the depot when
// both are. Neither freeing nor allocating touches the block itself.
constexpr uint32_t kMagazine = 256;
constexpr uint32_t kPrefetchAhead = 16;

inline int ClassOf(size_t size) {
    return static_cast<int>((size + kGranule - 1) / kGranule) | (size == 0);
}
constexpr size_t ClassBytes(int sizeClass) {
    return static_cast<size_t>(sizeClass) * kGranule;
}

// A page of one class, aligned to its size: its first 4 KiB hold this header and the state
// bytes of the rest, which holds the blocks end to end. A block's state byte is found from its
// address alone.
struct PageHeader {
    uint32_t sizeClass;
    uint32_t blockCount;
};
constexpr size_t kStateBytes = kPageSize / kGranule;
constexpr size_t kFirstBlock = kStateBytes;
static_assert(sizeof(PageHeader) <= kFirstBlock / kGranule, "the header lies in unused state bytes");

constexpr size_t BlocksPerPage(int sizeClass) {
    return (kPageSize - kFirstBlock) / ClassBytes(sizeClass);
}

// A run of a page's blocks that no one has used yet.
struct Carving {
    char* next = nullptr;
    char* end = nullptr;
};

// Pointers to free blocks of one class.
struct Magazine {
    uint32_t count = 0;
    void* blocks[kMagazine];
};

// One thread's free blocks, by class, and what the thread has made less what it has freed.
class ThreadCache {
public:
    struct Bin {
        Magazine* loaded = nullptr;
        Magazine* spare = nullptr;
        Carving carving;
    };
    Bin bins[kClassCount + 1];
    // Only the thread writes these, with plain loads and stores; others read them for totals.
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> bytes{0};
    // Set when the thread has ended; the cache then waits for another thread to take its blocks.
    std::atomic<bool> ended{false};
    ThreadCache* prev = nullptr;
    ThreadCache* next = nullptr;

    void Count(int64_t b, int64_t n) {
        blocks.store(blocks.load(std::memory_order_relaxed) + b, std::memory_order_relaxed);
        bytes.store(bytes.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
};

// The region, set once before any of its blocks exists, and how many of its pages are in use.
extern std::atomic<char*> regionBase;
extern std::atomic<char*> regionEnd;
extern std::atomic<size_t> pagesInUse;

// The calling thread's cache, or null before its first use.
#ifdef _WIN32
// Read straight from the thread's environment block (the documented TlsSlots of TEB): a call
// per block would cost more than the block.
extern std::atomic<DWORD> tlsIndex;
constexpr DWORD kTebSlots = 64;
static_assert(offsetof(TEB, TlsSlots) == 0x1480, "the documented layout of the TEB");
// The TEB is read at gs:0x30, which the compiler takes for an access past address 0x30.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
inline ThreadCache* SlotCache() {
    const DWORD index = tlsIndex.load(std::memory_order_relaxed);
    if (index < kTebSlots) return static_cast<ThreadCache*>(NtCurrentTeb()->TlsSlots[index]);
    return index == TLS_OUT_OF_INDEXES ? nullptr : static_cast<ThreadCache*>(TlsGetValue(index));
}
#pragma GCC diagnostic pop
#else
extern thread_local ThreadCache* threadCache;
inline ThreadCache* SlotCache() {
    return threadCache;
}
#endif

// The calling thread's cache, made on its first use; null when the system cannot make one.
ThreadCache* NewCache();
inline ThreadCache* CurrentCache() {
    ThreadCache* cache = SlotCache();
    return cache ? cache : NewCache();
}

// Stops the process with a message naming the block: freeing or resizing a pointer the heap
// did not hand out, or one already freed, would corrupt it.
[[noreturn]] void Corrupt(const char* what, const void* p);

// True for any address inside the small blocks' region.
inline bool InSmallRegion(const void* p) {
    const char* q = static_cast<const char*>(p);
    const char* base = regionBase.load(std::memory_order_acquire);
    return base && q >= base && q < regionEnd.load(std::memory_order_relaxed);
}

inline std::atomic<uint8_t>& StateOf(const void* p) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    return *reinterpret_cast<std::atomic<uint8_t>*>((address & ~(kPageSize - 1)) +
                                                     (address & (kPageSize - 1)) / kGranule);
}

// The state byte of a live block at p, a pointer into the region, which must be where a block
// of a page in use begins; gives its class.
inline std::atomic<uint8_t>& LiveStateAt(const void* p, int& sizeClass, const char* misuse) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const char* page = reinterpret_cast<const char*>(address & ~(kPageSize - 1));
    const size_t pageIndex =
        static_cast<size_t>(page - regionBase.load(std::memory_order_relaxed)) / kPageSize;
    if (pageIndex >= pagesInUse.load(std::memory_order_acquire) || address % kGranule != 0 ||
        (address & (kPageSize - 1)) < kFirstBlock)
        Corrupt("not a block of the host heap", p);
    std::atomic<uint8_t>& state = StateOf(p);
    const uint8_t value = state.load(std::memory_order_relaxed);
    if (value == kNoBlock) Corrupt("not a block of the host heap", p);
    if (value == kFree) Corrupt(misuse, p);
    sizeClass = static_cast<int>(reinterpret_cast<const PageHeader*>(page)->sizeClass);
    return state;
}

// A block of the class when the loaded magazine is empty: from the spare, an unused carving,
// the depot or a new page; null when the region is full.
void* TakeSlow(ThreadCache::Bin& bin, int sizeClass);
// Keeps a freed block when the loaded magazine is full.
void KeepSlow(ThreadCache::Bin& bin, int sizeClass, void* p);
// Frees a block when the thread has no cache.
void FreeWithoutCache(void* p, int sizeClass, int64_t requested);

// The live block's state: how far its request falls short of its class. Only written: a load
// here would wait for memory that the block's user does not need yet.
inline void MarkLive(void* p, int sizeClass, size_t size) {
    StateOf(p).store(static_cast<uint8_t>(ClassBytes(sizeClass) - size), std::memory_order_relaxed);
}

// A block for size bytes (at most kSmallLimit) from the loaded magazine or the carving, or null
// when both are empty: the path nearly every request takes.
inline void* SmallAllocFast(ThreadCache* cache, size_t size) {
    const int sizeClass = ClassOf(size);
    ThreadCache::Bin& bin = cache->bins[sizeClass];
    Magazine* m = bin.loaded;
    void* p;
    if (m && m->count > 0) {
        p = m->blocks[--m->count];
        // A magazine taken from the depot has gone cold: its next pointers are fetched ahead.
        if (m->count >= kPrefetchAhead)
            _mm_prefetch(reinterpret_cast<const char*>(m->blocks + m->count - kPrefetchAhead),
                         _MM_HINT_T0);
    } else if (bin.carving.next != bin.carving.end) {
        p = bin.carving.next;
        bin.carving.next += ClassBytes(sizeClass);
    } else {
        return nullptr;
    }
    MarkLive(p, sizeClass, size);
    cache->Count(1, static_cast<int64_t>(size));
    return p;
}

// A block for size bytes (at most kSmallLimit), or null when the region is full.
inline void* SmallAlloc(ThreadCache* cache, size_t size) {
    if (void* p = SmallAllocFast(cache, size)) return p;
    const int sizeClass = ClassOf(size);
    void* p = TakeSlow(cache->bins[sizeClass], sizeClass);
    if (!p) return nullptr;
    MarkLive(p, sizeClass, size);
    cache->Count(1, static_cast<int64_t>(size));
    return p;
}

// Frees a live block of the region; cache may be null.
inline void SmallFree(ThreadCache* cache, void* p) {
    int sizeClass;
    std::atomic<uint8_t>& state = LiveStateAt(p, sizeClass, "a block freed twice");
    const uint8_t slack = state.load(std::memory_order_relaxed);
    state.store(kFree, std::memory_order_relaxed);
    const int64_t requested = static_cast<int64_t>(ClassBytes(sizeClass)) - slack;
    if (!cache) return FreeWithoutCache(p, sizeClass, requested);
    ThreadCache::Bin& bin = cache->bins[sizeClass];
    Magazine* m = bin.loaded;
    if (m && m->count < kMagazine)
        m->blocks[m->count++] = p;
    else
        KeepSlow(bin, sizeClass, p);
    cache->Count(-1, -requested);
}

// The size last asked for a live block of the region.
size_t SmallRequested(const void* p);
// Gives a live block of the region the new size when its class holds it.
bool SmallResizeInPlace(ThreadCache* cache, void* p, size_t size);

// Counts blocks and bytes made (positive) or freed (negative) by the calling thread, whose cache
// may be null.
void Count(ThreadCache* cache, int64_t blocks, int64_t bytes);

// Blocks and requested bytes live across all threads.
size_t LiveBlocks();
size_t LiveBytes();

}  // namespace hostheap
