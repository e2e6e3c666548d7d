#pragma once

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>
#endif

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A block's state byte: free, or how many bytes short of its class its request was.
constexpr uint8_t kFree = 0xFF;

// A thread keeps the free blocks of a class in two magazines of kMagazine pointers each: it
// allocates from one and frees into it, and trades a full or empty one with the depot when
// both are. Neither freeing nor allocating touches the block itself.
constexpr uint32_t kMagazine = 256;

inline int ClassOf(size_t size) {
    return size == 0 ? 1 : static_cast<int>((size + kGranule - 1) / kGranule);
}
constexpr size_t ClassBytes(int sizeClass) {
    return static_cast<size_t>(sizeClass) * kGranule;
}

// A page of one class, aligned to its size: this header, a state byte for each block, then
// the blocks.
struct PageHeader {
    uint32_t sizeClass;
    uint32_t unused[3];
};
static_assert(sizeof(PageHeader) == kGranule, "the header keeps the state bytes aligned");

struct PageLayout {
    uint32_t firstBlock = 0;  // offset of block 0 in the page
    uint32_t blockCount = 0;
    // floor(2^32 / class) + 1: an offset in granules times this, shifted down by 32, is the
    // offset divided by the class, exactly for every offset a page holds.
    uint64_t inverse = 0;
};

constexpr size_t AlignUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

constexpr std::array<PageLayout, kClassCount + 1> MakeLayouts() {
    std::array<PageLayout, kClassCount + 1> layouts{};
    for (int c = 1; c <= kClassCount; ++c) {
        const size_t bytes = ClassBytes(c);
        size_t n = (kPageSize - sizeof(PageHeader)) / (bytes + 1);
        while (AlignUp(sizeof(PageHeader) + n, kGranule) + n * bytes > kPageSize) --n;
        layouts[c].firstBlock = static_cast<uint32_t>(AlignUp(sizeof(PageHeader) + n, kGranule));
        layouts[c].blockCount = static_cast<uint32_t>(n);
        layouts[c].inverse = (uint64_t(1) << 32) / static_cast<uint64_t>(c) + 1;
    }
    return layouts;
}
inline constexpr std::array<PageLayout, kClassCount + 1> kLayouts = MakeLayouts();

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

inline std::atomic<uint8_t>& StateOf(char* page, uint64_t index) {
    return *reinterpret_cast<std::atomic<uint8_t>*>(page + sizeof(PageHeader) + index);
}

// The state byte of the block at p, a pointer into the region, which must be where a block of a
// page in use begins; gives its class.
inline std::atomic<uint8_t>& StateAt(const void* p, int& sizeClass) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    char* page = reinterpret_cast<char*>(address & ~(kPageSize - 1));
    const size_t pageIndex =
        static_cast<size_t>(page - regionBase.load(std::memory_order_relaxed)) / kPageSize;
    if (pageIndex >= pagesInUse.load(std::memory_order_acquire))
        Corrupt("not a block of the host heap", p);
    sizeClass = static_cast<int>(reinterpret_cast<const PageHeader*>(page)->sizeClass);
    const PageLayout& layout = kLayouts[static_cast<size_t>(sizeClass)];
    const uint64_t offset = address & (kPageSize - 1);
    const uint64_t granules = (offset - layout.firstBlock) / kGranule;
    const uint64_t index = (granules * layout.inverse) >> 32;
    if (offset < layout.firstBlock || offset % kGranule != 0 ||
        index * static_cast<uint64_t>(sizeClass) != granules || index >= layout.blockCount)
        Corrupt("not a block of the host heap", p);
    return StateOf(page, index);
}

// A block of the class when the loaded magazine is empty: from the spare, an unused carving,
// the depot or a new page; null when the region is full.
void* TakeSlow(ThreadCache::Bin& bin, int sizeClass);
// Keeps a freed block when the loaded magazine is full.
void KeepSlow(ThreadCache::Bin& bin, int sizeClass, void* p);
// Frees a block when the thread has no cache.
void FreeWithoutCache(void* p, int sizeClass, int64_t requested);

// A block for size bytes (at most kSmallLimit), or null when the region is full.
inline void* SmallAlloc(ThreadCache* cache, size_t size) {
    const int sizeClass = ClassOf(size);
    ThreadCache::Bin& bin = cache->bins[sizeClass];
    Magazine* m = bin.loaded;
    void* p = m && m->count > 0 ? m->blocks[--m->count] : TakeSlow(bin, sizeClass);
    if (!p) return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const PageLayout& layout = kLayouts[static_cast<size_t>(sizeClass)];
    const uint64_t index =
        (((address & (kPageSize - 1)) - layout.firstBlock) / kGranule * layout.inverse) >> 32;
    std::atomic<uint8_t>& state =
        StateOf(reinterpret_cast<char*>(address & ~(kPageSize - 1)), index);
    // A free block that is not free: something wrote over the heap's own records.
    if (state.load(std::memory_order_relaxed) != kFree) Corrupt("a free block was overwritten", p);
    state.store(static_cast<uint8_t>(ClassBytes(sizeClass) - size), std::memory_order_relaxed);
    cache->Count(1, static_cast<int64_t>(size));
    return p;
}

// Frees a live block of the region; cache may be null.
inline void SmallFree(ThreadCache* cache, void* p) {
    int sizeClass;
    std::atomic<uint8_t>& state = StateAt(p, sizeClass);
    const uint8_t slack = state.load(std::memory_order_relaxed);
    if (slack == kFree) Corrupt("a block freed twice", p);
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
