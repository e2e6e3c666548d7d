#include "hostsdk/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Small blocks come from per-size-class free lists carved out of large slabs; bigger ones come
// from the C run-time and, once freed, wait in a small cache for the next request that fits.
// Every block but those made together (below) carries a 16-byte header (keeping payloads
// 16-byte aligned) that names its class, so a block can be freed or resized by any module. The host
// runs on one thread, so the pools take no lock.
namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kGranule = 16;
constexpr size_t kSmallLimit = 512;
constexpr int kClassCount = static_cast<int>(kSmallLimit / kGranule);
constexpr size_t kSlabSize = size_t(1) << 20;
constexpr uint32_t kMagic = 0x7A5EB10Cu;

struct Header {
    uint32_t sizeClass;  // 1..kClassCount for pooled blocks, 0 for large ones
    uint32_t magic;
    uint64_t requested;
};
static_assert(sizeof(Header) == kHeaderSize, "the header keeps payloads aligned");

// A freed pooled block keeps its header whole; the link to the next free block of its class
// lies in its payload, which every class has room for.
struct FreeLink {
    Header* next;
};

FreeLink* LinkOf(Header* h) {
    return static_cast<FreeLink*>(static_cast<void*>(reinterpret_cast<char*>(h) + kHeaderSize));
}

// A large block has this in front of its header: how many payload bytes it can hold.
struct LargePrefix {
    size_t capacity;
    size_t unused;
};
static_assert(sizeof(LargePrefix) % 16 == 0, "the prefix keeps payloads aligned");

// A mesh evaluated again and again asks for the same big arrays each time; handing back a
// freed one spares the system a fresh page, and a page fault, for every 4 KiB of it.
constexpr int kLargeCacheSlots = 16;
constexpr size_t kLargeCacheBytes = size_t(512) << 20;

struct LargeCache {
    LargePrefix* blocks[kLargeCacheSlots] = {};
    int count = 0;
    size_t bytes = 0;
};

struct Pools {
    Header* freeList[kClassCount + 1] = {};
    char* bump = nullptr;
    char* bumpEnd = nullptr;
    size_t liveBlocks = 0;
    size_t liveBytes = 0;
    LargeCache large;
};

Pools pools;

int SizeClassOf(size_t size) {
    return size == 0 ? 1 : static_cast<int>((size + kGranule - 1) / kGranule);
}

Header* HeaderOf(void* block) {
    Header* h = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeaderSize);
    // A block from elsewhere would corrupt the pools; stop at once instead.
    if (h->magic != kMagic) std::abort();
    return h;
}

void* TakePooled(int sizeClass) {
    if (Header* h = pools.freeList[sizeClass]) {
        pools.freeList[sizeClass] = LinkOf(h)->next;
        return h;
    }
    const size_t blockSize = kHeaderSize + static_cast<size_t>(sizeClass) * kGranule;
    if (static_cast<size_t>(pools.bumpEnd - pools.bump) < blockSize) {
        // The tail of the old slab is given up; slabs live as long as the process.
        char* slab = static_cast<char*>(std::malloc(kSlabSize));
        if (!slab) return nullptr;
        pools.bump = slab;
        pools.bumpEnd = slab + kSlabSize;
    }
    void* b = pools.bump;
    pools.bump += blockSize;
    return b;
}

Header* HeaderOfLarge(LargePrefix* prefix) {
    return reinterpret_cast<Header*>(prefix + 1);
}
LargePrefix* PrefixOf(Header* h) {
    return reinterpret_cast<LargePrefix*>(h) - 1;
}

// The smallest cached block that holds size bytes without wasting more than half of it.
LargePrefix* TakeCached(size_t size) {
    LargeCache& cache = pools.large;
    int best = -1;
    for (int i = 0; i < cache.count; ++i) {
        const size_t capacity = cache.blocks[i]->capacity;
        if (capacity >= size && capacity / 2 <= size &&
            (best < 0 || capacity < cache.blocks[best]->capacity))
            best = i;
    }
    if (best < 0) return nullptr;
    LargePrefix* prefix = cache.blocks[best];
    cache.bytes -= prefix->capacity;
    cache.blocks[best] = cache.blocks[--cache.count];
    return prefix;
}

// Keeps a freed large block, giving the oldest back to the C run-time when the cache is full.
void CacheLarge(LargePrefix* prefix) {
    LargeCache& cache = pools.large;
    if (prefix->capacity > kLargeCacheBytes) {
        std::free(prefix);
        return;
    }
    while (cache.count == kLargeCacheSlots || cache.bytes + prefix->capacity > kLargeCacheBytes) {
        LargePrefix* oldest = cache.blocks[0];
        cache.bytes -= oldest->capacity;
        for (int i = 1; i < cache.count; ++i) cache.blocks[i - 1] = cache.blocks[i];
        --cache.count;
        std::free(oldest);
    }
    cache.blocks[cache.count++] = prefix;
    cache.bytes += prefix->capacity;
}

// A large block's header, from the cache or new with room for capacity bytes.
Header* NewLarge(size_t size, size_t capacity) {
    LargePrefix* prefix = TakeCached(size);
    if (!prefix) {
        if (capacity > SIZE_MAX - sizeof(LargePrefix) - kHeaderSize) return nullptr;
        prefix =
            static_cast<LargePrefix*>(std::malloc(sizeof(LargePrefix) + kHeaderSize + capacity));
        if (!prefix) return nullptr;
        prefix->capacity = capacity;
    }
    Header* h = HeaderOfLarge(prefix);
    h->sizeClass = 0;
    return h;
}

// True when a large block can take size bytes in place without wasting more than half of it.
bool FitsLarge(Header* h, size_t size) {
    const size_t capacity = PrefixOf(h)->capacity;
    return size > kSmallLimit && size <= capacity && capacity / 2 <= size;
}

// The payload of a block being handed out, counted as live.
void* Live(Header* h, size_t size) {
    h->magic = kMagic;
    h->requested = size;
    ++pools.liveBlocks;
    pools.liveBytes += size;
    return reinterpret_cast<char*>(h) + kHeaderSize;
}

// Blocks made together by HostMallocEach lie end to end in one large block, an arena, with
// nothing between them: the arena knows them by address. It keeps a bit for each block still
// live and goes back to the heap with its last block.
struct Arena {
    char* begin;  // the first block
    char* end;    // one past the last
    size_t blockSize;
    size_t count;
    size_t live;  // blocks not yet freed
    // Offsets are exact multiples of blockSize = odd << shift; multiplying by the odd part's
    // inverse modulo 2^64 divides them without a division.
    unsigned shift;
    uint64_t oddInverse;
    uint64_t* liveBits;
};

// The registry of live arenas, ordered by address, consulted before any header is read.
std::vector<Arena*>& Arenas() {
    static std::vector<Arena*> arenas;
    return arenas;
}

uint64_t InverseOfOdd(uint64_t odd) {
    uint64_t x = odd;  // right to 3 bits; each step doubles that
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}

// The arena most recently found: a list is usually released record by record.
Arena* recentArena = nullptr;

Arena* FindArena(const char* p) {
    std::vector<Arena*>& arenas = Arenas();
    auto after = std::upper_bound(arenas.begin(), arenas.end(), p,
                                  [](const char* q, const Arena* a) { return q < a->begin; });
    if (after == arenas.begin()) return nullptr;
    Arena* a = *(after - 1);
    if (p >= a->end) return nullptr;
    recentArena = a;
    return a;
}

inline Arena* ArenaHolding(const void* block) {
    const char* p = static_cast<const char*>(block);
    if (recentArena && p >= recentArena->begin && p < recentArena->end) return recentArena;
    return Arenas().empty() ? nullptr : FindArena(p);
}

// The index of a block in its arena. An address inside the arena that no block starts at
// would corrupt the arena; stop at once instead.
inline size_t IndexInArena(const Arena& a, const void* block) {
    const uint64_t offset = static_cast<uint64_t>(static_cast<const char*>(block) - a.begin);
    const uint64_t index = (offset >> a.shift) * a.oddInverse;
    if ((offset & ((uint64_t(1) << a.shift) - 1)) != 0 || index >= a.count) std::abort();
    return static_cast<size_t>(index);
}

void FreeHeaded(void* block) {
    Header* h = HeaderOf(block);
    --pools.liveBlocks;
    pools.liveBytes -= h->requested;
    h->magic = 0;
    if (h->sizeClass == 0) {
        CacheLarge(PrefixOf(h));
        return;
    }
    const uint32_t sizeClass = h->sizeClass;
    new (LinkOf(h)) FreeLink{pools.freeList[sizeClass]};
    pools.freeList[sizeClass] = h;
}

// The arena's last block is gone: so is the arena.
void RetireArena(Arena* a) {
    std::vector<Arena*>& arenas = Arenas();
    arenas.erase(std::find(arenas.begin(), arenas.end(), a));
    if (recentArena == a) recentArena = nullptr;
    // Counted back in so that freeing it balances its allocation.
    ++pools.liveBlocks;
    pools.liveBytes += HeaderOf(a)->requested;
    FreeHeaded(a);
}

// Frees the n blocks of an arena from index first on. One of them freed already would corrupt
// the arena; stop at once instead. The arena goes with its last block.
void FreeInArena(Arena* a, size_t first, size_t n) {
    for (size_t index = first, last = first + n; index < last;) {
        const size_t bit = index % 64;
        const size_t take = std::min<size_t>(64 - bit, last - index);
        const uint64_t mask = (take == 64 ? ~uint64_t(0) : (uint64_t(1) << take) - 1) << bit;
        uint64_t& word = a->liveBits[index / 64];
        if ((word & mask) != mask) std::abort();
        word &= ~mask;
        index += take;
    }
    pools.liveBlocks -= n;
    pools.liveBytes -= n * a->blockSize;
    a->live -= n;
    if (a->live == 0) RetireArena(a);
}

constexpr size_t AlignUp(size_t n, size_t to) {
    return (n + to - 1) & ~(to - 1);
}

// Frees a block of an arena or one with a header; null is nothing to free.
inline void Release(void* block) {
    if (!block) return;
    if (Arena* a = ArenaHolding(block)) {
        FreeInArena(a, IndexInArena(*a, block), 1);
        return;
    }
    FreeHeaded(block);
}

}  // namespace

extern "C" {

void* HostMalloc(size_t size) {
    Header* h;
    if (size <= kSmallLimit) {
        const int sizeClass = SizeClassOf(size);
        h = static_cast<Header*>(TakePooled(sizeClass));
        if (!h) return nullptr;
        h->sizeClass = static_cast<uint32_t>(sizeClass);
    } else {
        h = NewLarge(size, size);
        if (!h) return nullptr;
    }
    return Live(h, size);
}

void* HostMallocEach(size_t size, size_t count) {
    if (size == 0 || count == 0 || count > (SIZE_MAX / 2) / size) return nullptr;
    const size_t words = (count + 63) / 64;
    const size_t blocksAt = AlignUp(sizeof(Arena) + words * sizeof(uint64_t), kGranule);
    const size_t total = blocksAt + size * count;
    if (total < size * count) return nullptr;
    std::vector<Arena*>& arenas = Arenas();
    // Room in the registry first: nothing can fail once the arena is made.
    arenas.reserve(arenas.size() + 1);
    Arena* a = static_cast<Arena*>(HostMalloc(total));
    if (!a) return nullptr;
    // The arena itself is not one of the caller's blocks; its blocks are.
    --pools.liveBlocks;
    pools.liveBytes -= total;
    a->begin = reinterpret_cast<char*>(a) + blocksAt;
    a->end = a->begin + size * count;
    a->blockSize = size;
    a->count = count;
    a->live = count;
    a->shift = 0;
    while (((size >> a->shift) & 1) == 0) ++a->shift;
    a->oddInverse = InverseOfOdd(size >> a->shift);
    a->liveBits = reinterpret_cast<uint64_t*>(a + 1);
    std::memset(a->liveBits, 0xFF, words * sizeof(uint64_t));
    arenas.insert(
        std::upper_bound(arenas.begin(), arenas.end(), a,
                         [](const Arena* x, const Arena* y) { return x->begin < y->begin; }),
        a);
    pools.liveBlocks += count;
    pools.liveBytes += count * size;
    return a->begin;
}

void* HostCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = HostMalloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void HostFree(void* block) {
    Release(block);
}

void HostFreeEach(const void* first, size_t count, size_t stride) {
    const char* records = static_cast<const char*>(first);
    auto blockOf = [&](size_t i) { return *reinterpret_cast<void* const*>(records + i * stride); };
    for (size_t i = 0; i < count;) {
        void* block = blockOf(i++);
        Arena* a = block ? ArenaHolding(block) : nullptr;
        if (!a) {
            if (block) FreeHeaded(block);
            continue;
        }
        // Records made together usually still hold blocks that follow one another: the stretch
        // is freed in one step.
        const size_t start = IndexInArena(*a, block);
        const size_t room = a->count - start;
        const char* next = static_cast<const char*>(block) + a->blockSize;
        size_t n = 1;
        while (i < count && n < room && blockOf(i) == next) {
            next += a->blockSize;
            ++n;
            ++i;
        }
        FreeInArena(a, start, n);
    }
}

void* HostRealloc(void* block, size_t size) {
    if (!block) return HostMalloc(size);
    if (Arena* a = ArenaHolding(block)) {
        const size_t old = a->blockSize;
        void* moved = HostMalloc(size);
        if (!moved) return nullptr;
        std::memcpy(moved, block, old < size ? old : size);
        HostFree(block);
        return moved;
    }
    Header* h = HeaderOf(block);
    const size_t old = h->requested;
    if (h->sizeClass != 0 && size <= kSmallLimit &&
        SizeClassOf(size) == static_cast<int>(h->sizeClass)) {
        pools.liveBytes = pools.liveBytes - old + size;
        h->requested = size;
        return block;
    }
    if (h->sizeClass == 0 && FitsLarge(h, size)) {
        pools.liveBytes = pools.liveBytes - old + size;
        h->requested = size;
        return block;
    }
    void* moved;
    if (h->sizeClass == 0 && size > old) {
        // Growth by half again at least, so that a block grown step by step is copied rarely.
        const size_t roomy = old + old / 2;
        Header* grown = NewLarge(size, roomy > size ? roomy : size);
        moved = grown ? Live(grown, size) : nullptr;
    } else {
        moved = HostMalloc(size);
    }
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    HostFree(block);
    return moved;
}

size_t HostHeapLiveBlocks() {
    return pools.liveBlocks;
}
size_t HostHeapLiveBytes() {
    return pools.liveBytes;
}

}  // extern "C"
