#pragma once

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>
#endif

#include <xmmintrin.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Small blocks of the host heap: up to kSmallLimit bytes, in size classes 16 bytes apart, carved
// out of 64 KiB pages that one reserved region holds. A block has no header: its page says its
// class and keeps a state byte for it (free, or how far its request falls short of the class),
// so a pointer is checked exactly, a block freed twice is caught, and a freed block's request
// leaves the counts of what is live. The state bytes are also the record of what is free: a
// free marks its block's byte, and its page as holding free blocks. Each thread bumps through
// runs of free blocks of a page it has taken for the class, found from the state bytes, then
// takes the lowest page of the class that holds free blocks, or a new one. The paths taken for
// nearly every block are here, inline; the rest is in heap_small.cpp.
namespace hostheap {

constexpr size_t kSmallLimit = 512;
constexpr size_t kGranule = 16;
constexpr int kClassCount = static_cast<int>(kSmallLimit / kGranule);
constexpr size_t kPageSize = size_t(64) << 10;

// Every 16 bytes of a page have a state byte: the first of a block says it is free or how
// many bytes short of its class its request was (at most kMaxSlack); the others, and the page's
// header, hold values above that which are not kFree.
constexpr uint8_t kFree = 0xFF;
constexpr uint8_t kNoBlock = 0xFE;
constexpr uint8_t kMaxSlack = 16;

// The class of every request size by its count of 16-byte granules: looked up, not computed, on
// every request.
struct ClassTables {
    uint8_t classOfGranules[kClassCount + 1];
    constexpr ClassTables() : classOfGranules() {
        for (int g = 0; g <= kClassCount; ++g) classOfGranules[g] = static_cast<uint8_t>(g ? g : 1);
    }
};
constexpr ClassTables kClassTables;

inline int ClassOf(size_t size) {
    return kClassTables.classOfGranules[(size + kGranule - 1) / kGranule];
}
constexpr size_t ClassBytes(int sizeClass) {
    return static_cast<size_t>(sizeClass) * kGranule;
}

// A page of one class, aligned to its size: its first 4 KiB hold this header and the state
// bytes of the rest, which holds the blocks end to end. A block's state byte is found from its
// address alone. The header lies where the state bytes of the first 4 KiB would be, and says
// its class with the top bit set, so no pointer into those 4 KiB passes for a block.
struct PageHeader {
    uint8_t classTag;
};
constexpr uint8_t kClassTag = 0x80;
constexpr size_t kStateBytes = kPageSize / kGranule;
constexpr size_t kFirstBlock = kStateBytes;

inline int ClassOfPage(uintptr_t page) {
    return reinterpret_cast<const PageHeader*>(page)->classTag & ~kClassTag;
}

constexpr size_t BlocksPerPage(int sizeClass) {
    return (kPageSize - kFirstBlock) / ClassBytes(sizeClass);
}

constexpr size_t kNoPage = ~size_t(0);

// A thread's part of a page it has taken for a class: the run of free blocks it bumps through,
// and where the search for the next run goes on.
struct Carving {
    char* next = nullptr;
    char* end = nullptr;
    char* scan = nullptr;
    size_t page = kNoPage;  // index in the region
};

// One thread's carvings, by class, and its counts.
class ThreadCache {
public:
    // The blocks this thread made live less those it freed, and the bytes asked for them; the
    // heap's counts are the sums over every cache. Only the owner writes them, so a count is a
    // plain load and store; a block freed on another thread counts there, so one cache's count
    // may fall below zero and wraps, which the sum undoes.
    std::atomic<size_t> liveBlocks{0};
    std::atomic<size_t> liveBytes{0};
    struct Bin {
        Carving carving;
    };
    Bin bins[kClassCount + 1];
    // Set when the thread has ended; its pages then wait to be given back.
    std::atomic<bool> ended{false};
    ThreadCache* prev = nullptr;
    ThreadCache* next = nullptr;
};

// The region, set once before any of its blocks exists, and how many of its pages are in use.
extern std::atomic<char*> regionBase;
extern std::atomic<char*> regionEnd;
extern std::atomic<size_t> pagesInUse;
// A byte per page of the region, set when a block of the page is freed: the page is then
// searched for free blocks when it is next taken.
extern std::atomic<uint8_t>* pageHasFree;

// What the caches of ended threads had counted, and what was freed or resized with no cache.
extern std::atomic<size_t> sharedLiveBlocks;
extern std::atomic<size_t> sharedLiveBytes;

// Adds to a count of the calling thread's cache (modulo 2^64: delta may be a negative one).
inline void AddToOwnCount(std::atomic<size_t>& count, size_t delta) {
    count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// Counts a block made live, or freed (blocks -1), in the cache's counts, or in the shared ones
// when there is no cache.
inline void CountLive(ThreadCache* cache, size_t blocks, size_t bytes) {
    if (cache) {
        AddToOwnCount(cache->liveBlocks, blocks);
        AddToOwnCount(cache->liveBytes, bytes);
    } else {
        sharedLiveBlocks.fetch_add(blocks, std::memory_order_relaxed);
        sharedLiveBytes.fetch_add(bytes, std::memory_order_relaxed);
    }
}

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
// The cache when it is found with no call, else null: the fast paths then stay leaf functions,
// with no frame to set up, and leave the rest to their slow paths.
inline ThreadCache* SlotCacheNoCall() {
    const DWORD index = tlsIndex.load(std::memory_order_relaxed);
    return index < kTebSlots ? static_cast<ThreadCache*>(NtCurrentTeb()->TlsSlots[index]) : nullptr;
}
#pragma GCC diagnostic pop
#else
extern thread_local ThreadCache* threadCache;
inline ThreadCache* SlotCache() {
    return threadCache;
}
inline ThreadCache* SlotCacheNoCall() {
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

// True when p lies in a page in use: a block of the region, or a pointer into its pages that
// must be checked as one.
inline bool InPageInUse(const void* p) {
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(p) -
        reinterpret_cast<uintptr_t>(regionBase.load(std::memory_order_relaxed));
    return offset < pagesInUse.load(std::memory_order_acquire) * kPageSize;
}

// The state byte of a live block at p, a pointer into a page in use, which must be where a
// block begins; gives its class and the size last asked for it.
inline std::atomic<uint8_t>& LiveStateAt(const void* p, int& sizeClass, size_t& requested,
                                         const char* misuse) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address % kGranule != 0) Corrupt("not a block of the host heap", p);
    std::atomic<uint8_t>& state = StateOf(p);
    const uint8_t value = state.load(std::memory_order_relaxed);
    if (value > kMaxSlack) Corrupt(value == kFree ? misuse : "not a block of the host heap", p);
    sizeClass = ClassOfPage(address & ~(kPageSize - 1));
    requested = ClassBytes(sizeClass) - value;
    return state;
}

// A block of the class when the carving's run is used up: from the next run of its page, or of
// another page; null when the region is full.
void* TakeSlow(ThreadCache::Bin& bin, int sizeClass);

// The live block's state: how far its request falls short of its class. Only written: a load
// here would wait for memory that the block's user does not need yet.
inline void MarkLive(void* p, int sizeClass, size_t size) {
    StateOf(p).store(static_cast<uint8_t>(ClassBytes(sizeClass) - size), std::memory_order_relaxed);
}

// A block for size bytes (at most kSmallLimit) from the carving's run in p, or false when it is
// used up: the path nearly every request takes. Told apart by the flag rather than by a null
// block, so that the caller tests nothing twice.
#ifdef __GNUC__
__attribute__((always_inline))
#endif
inline bool
SmallAllocFast(ThreadCache* cache, size_t size, void*& p) {
    const int sizeClass = ClassOf(size);
    ThreadCache::Bin& bin = cache->bins[sizeClass];
    if (bin.carving.next == bin.carving.end) return false;
    p = bin.carving.next;
    bin.carving.next += ClassBytes(sizeClass);
    MarkLive(p, sizeClass, size);
    CountLive(cache, 1, size);
    return true;
}

// A block for size bytes (at most kSmallLimit), or null when the region is full.
inline void* SmallAlloc(ThreadCache* cache, size_t size) {
    void* p;
    if (SmallAllocFast(cache, size, p)) return p;
    const int sizeClass = ClassOf(size);
    p = TakeSlow(cache->bins[sizeClass], sizeClass);
    if (!p) return nullptr;
    MarkLive(p, sizeClass, size);
    CountLive(cache, 1, size);
    return p;
}

// Marks the block at p, a pointer into a page in use, free and counts it so; false, with nothing
// changed, when p is not a live block, which the caller reports through SmallFree. The block
// just taken from the thread's run goes back to it, so that a block freed at once serves the
// next request. Makes no call: the fast path of a free stays a leaf function.
#ifdef __GNUC__
__attribute__((always_inline))
#endif
inline bool
SmallFreeFast(ThreadCache* cache, void* p) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    std::atomic<uint8_t>& state = StateOf(p);
    const uint8_t value = state.load(std::memory_order_relaxed);
    if (address % kGranule != 0 || value > kMaxSlack) return false;
    const int sizeClass = ClassOfPage(address & ~(kPageSize - 1));
    const size_t requested = ClassBytes(sizeClass) - value;
    state.store(kFree, std::memory_order_release);
    CountLive(cache, size_t(0) - 1, size_t(0) - requested);
    char* block = static_cast<char*>(p);
    if (cache) {
        Carving& carving = cache->bins[sizeClass].carving;
        if (block + ClassBytes(sizeClass) == carving.next) {
            carving.next = block;
            return true;
        }
    }
    std::atomic<uint8_t>& hasFree =
        pageHasFree[static_cast<size_t>(block - regionBase.load(std::memory_order_relaxed)) /
                    kPageSize];
    if (!hasFree.load(std::memory_order_relaxed)) hasFree.store(1, std::memory_order_release);
    return true;
}

// Frees a live block of a page in use; cache may be null. Stops the process for a pointer that
// is not one.
inline void SmallFree(ThreadCache* cache, void* p) {
    if (SmallFreeFast(cache, p)) return;
    int sizeClass;
    size_t requested;
    LiveStateAt(p, sizeClass, requested, "a block freed twice");  // reports it
    Corrupt("not a block of the host heap", p);
}

// The size last asked for a live block of a page in use.
size_t SmallRequested(const void* p);
// Gives a live block of a page in use the new size when its class holds it, counting the change
// in the cache's counts (cache may be null).
bool SmallResizeInPlace(ThreadCache* cache, void* p, size_t size);

// The small blocks live across all threads and the bytes asked for them: the sums of the counts
// every cache keeps.
void LiveSmallBlocks(size_t& blocks, size_t& bytes);

}  // namespace hostheap
