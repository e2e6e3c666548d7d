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
// leaves the counts of what is live. Each thread takes blocks from a carving of a page it bumps
// through and from free lists of its own, linked through the freed blocks; a thread's full lists
// and the carvings of ended threads go to a shared depot. The paths taken for nearly every block
// are here, inline; the rest is in heap_small.cpp.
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

// Free blocks of a class a thread keeps in each of its two lists, by bytes: enough that trading a
// list with the depot, under its lock, is rare; few enough that a thread holds little.
constexpr size_t kListBytes = size_t(128) << 10;

// The class of every request size by its count of 16-byte granules, and the blocks a thread's
// list of each class holds before it is traded: looked up, not computed, on every request.
struct ClassTables {
    uint8_t classOfGranules[kClassCount + 1];
    uint32_t listLimit[kClassCount + 1];
    constexpr ClassTables() : classOfGranules(), listLimit() {
        for (int g = 0; g <= kClassCount; ++g) classOfGranules[g] = static_cast<uint8_t>(g ? g : 1);
        for (int c = 1; c <= kClassCount; ++c)
            listLimit[c] = static_cast<uint32_t>(kListBytes / (static_cast<size_t>(c) * kGranule));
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

// A run of a page's blocks that no one has used yet.
struct Carving {
    char* next = nullptr;
    char* end = nullptr;
};

// Free blocks of one class, linked through their first bytes, the last freed first.
struct FreeList {
    void* head = nullptr;
    void* tail = nullptr;  // the first freed, while count > 0
    uint32_t count = 0;
};

inline void* NextOf(const void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}
inline void SetNext(void* block, void* next) {
    std::memcpy(block, &next, sizeof next);
}

// One thread's free blocks, by class: a list that blocks are taken from and freed into, and a
// spare, full or empty, swapped in when the first runs out or fills.
class ThreadCache {
public:
    // The blocks this thread made live less those it freed, and the bytes asked for them; the
    // heap's counts are the sums over every cache. Only the owner writes them, so a count is a
    // plain load and store; a block freed on another thread counts there, so one cache's count
    // may fall below zero and wraps, which the sum undoes.
    std::atomic<size_t> liveBlocks{0};
    std::atomic<size_t> liveBytes{0};
    struct Bin {
        FreeList list;
        FreeList spare;
        Carving carving;
    };
    Bin bins[kClassCount + 1];
    // Set when the thread has ended; the cache then waits for another thread to take its blocks.
    std::atomic<bool> ended{false};
    ThreadCache* prev = nullptr;
    ThreadCache* next = nullptr;
};

// The region, set once before any of its blocks exists, and how many of its pages are in use.
extern std::atomic<char*> regionBase;
extern std::atomic<char*> regionEnd;
extern std::atomic<size_t> pagesInUse;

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

// A block of the class when the list and the carving are empty: from the spare, the depot or
// a new page; null when the region is full.
void* TakeSlow(ThreadCache::Bin& bin, int sizeClass);
// Trades the bin's list, full, for the spare, giving the spare to the depot when it is full too.
void ListFull(ThreadCache::Bin& bin, int sizeClass);
// Frees a block of a thread with no cache, into the depot.
void FreeWithoutCache(void* p, int sizeClass);

// The live block's state: how far its request falls short of its class. Only written: a load
// here would wait for memory that the block's user does not need yet.
inline void MarkLive(void* p, int sizeClass, size_t size) {
    StateOf(p).store(static_cast<uint8_t>(ClassBytes(sizeClass) - size), std::memory_order_relaxed);
}

// The first block of a list. A block written to after it was freed, whose link no longer leads
// into the heap's pages, stops the process.
inline void* Pop(FreeList& list) {
    void* p = list.head;
    void* next = NextOf(p);
    if (--list.count != 0 &&
        (!InPageInUse(next) || reinterpret_cast<uintptr_t>(next) % kGranule != 0))
        Corrupt("a freed block written to", p);
    list.head = next;
    return p;
}

// A block for size bytes (at most kSmallLimit) from the list or the carving, or null when both
// are empty: the path nearly every request takes.
#ifdef __GNUC__
__attribute__((always_inline))
#endif
inline void*
SmallAllocFast(ThreadCache* cache, size_t size) {
    const int sizeClass = ClassOf(size);
    ThreadCache::Bin& bin = cache->bins[sizeClass];
    void* p;
    if (bin.list.count > 0) {
        p = Pop(bin.list);
    } else if (bin.carving.next != bin.carving.end) {
        p = bin.carving.next;
        bin.carving.next += ClassBytes(sizeClass);
    } else {
        return nullptr;
    }
    MarkLive(p, sizeClass, size);
    CountLive(cache, 1, size);
    return p;
}

// A block for size bytes (at most kSmallLimit), or null when the region is full.
inline void* SmallAlloc(ThreadCache* cache, size_t size) {
    if (void* p = SmallAllocFast(cache, size)) return p;
    const int sizeClass = ClassOf(size);
    void* p = TakeSlow(cache->bins[sizeClass], sizeClass);
    if (!p) return nullptr;
    MarkLive(p, sizeClass, size);
    CountLive(cache, 1, size);
    return p;
}

// Frees a live block of a page in use into the calling thread's list; cache may be null.
#ifdef __GNUC__
__attribute__((always_inline))
#endif
inline void
SmallFree(ThreadCache* cache, void* p) {
    int sizeClass;
    size_t requested;
    std::atomic<uint8_t>& state = LiveStateAt(p, sizeClass, requested, "a block freed twice");
    state.store(kFree, std::memory_order_relaxed);
    CountLive(cache, size_t(0) - 1, size_t(0) - requested);
    if (!cache) return FreeWithoutCache(p, sizeClass);
    ThreadCache::Bin& bin = cache->bins[sizeClass];
    SetNext(p, bin.list.head);
    if (bin.list.count == 0) bin.list.tail = p;
    bin.list.head = p;
    if (++bin.list.count >= kClassTables.listLimit[sizeClass]) ListFull(bin, sizeClass);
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
