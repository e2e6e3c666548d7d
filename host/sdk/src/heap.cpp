#include "hostsdk/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Small blocks come from per-size-class free lists carved out of large slabs; bigger ones come
// from the C run-time and, once freed, wait in a small cache for the next request that fits.
// Every block carries a 16-byte header (keeping payloads 16-byte aligned) that names its class,
// so a block can be freed or resized by any module. The host runs on one thread, so the pools
// take no lock.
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

struct FreeBlock {
    FreeBlock* next;
};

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
    FreeBlock* freeList[kClassCount + 1] = {};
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
    if (FreeBlock* b = pools.freeList[sizeClass]) {
        pools.freeList[sizeClass] = b->next;
        return b;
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

// Blocks made together by HostMallocEach share one large block, an arena: each has only an
// 8-byte tag in front (where a normal block's header ends with the high half of its size, which
// is 0), naming the arena; the arena goes back to the heap with its last block.
constexpr uint32_t kArenaTag = 0xA7E4A7E4u;

struct Arena {
    uint64_t live;       // blocks not yet freed
    uint64_t blockSize;  // bytes requested for each
};
static_assert(sizeof(Arena) == 16, "arena blocks stay 8-byte aligned");

struct ArenaTag {
    uint32_t arenaOffset;  // from the arena's start to this tag, in 8-byte units
    uint32_t tag;
};

ArenaTag* ArenaTagOf(void* block) {
    return reinterpret_cast<ArenaTag*>(static_cast<char*>(block) - sizeof(ArenaTag));
}

bool InArena(void* block) {
    return ArenaTagOf(block)->tag == kArenaTag;
}

Arena* ArenaOf(ArenaTag* t) {
    return reinterpret_cast<Arena*>(reinterpret_cast<char*>(t) - size_t(t->arenaOffset) * 8);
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

bool HostMallocEach(size_t size, size_t count, void* first, size_t stride) {
    if (count == 0) return true;
    const size_t step = sizeof(ArenaTag) + ((size + 7) & ~size_t(7));
    if (count > (SIZE_MAX - sizeof(Arena)) / step || (count * step) / 8 > UINT32_MAX) return false;
    Arena* arena = static_cast<Arena*>(HostMalloc(sizeof(Arena) + count * step));
    if (!arena) return false;
    // The arena itself is not one of the caller's blocks; its blocks are.
    --pools.liveBlocks;
    pools.liveBytes -= sizeof(Arena) + count * step;
    arena->live = count;
    arena->blockSize = size;
    char* at = reinterpret_cast<char*>(arena + 1);
    char* out = static_cast<char*>(first);
    for (size_t i = 0; i < count; ++i, at += step, out += stride) {
        ArenaTag* t = reinterpret_cast<ArenaTag*>(at);
        t->arenaOffset = static_cast<uint32_t>((at - reinterpret_cast<char*>(arena)) / 8);
        t->tag = kArenaTag;
        *reinterpret_cast<void**>(out) = t + 1;
    }
    pools.liveBlocks += count;
    pools.liveBytes += count * size;
    return true;
}

void* HostCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = HostMalloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void HostFree(void* block) {
    if (!block) return;
    if (InArena(block)) {
        ArenaTag* t = ArenaTagOf(block);
        Arena* arena = ArenaOf(t);
        t->tag = 0;
        --pools.liveBlocks;
        pools.liveBytes -= arena->blockSize;
        if (--arena->live == 0) {
            // Counted back in so that freeing it balances its allocation.
            ++pools.liveBlocks;
            pools.liveBytes += HeaderOf(arena)->requested;
            HostFree(arena);
        }
        return;
    }
    Header* h = HeaderOf(block);
    --pools.liveBlocks;
    pools.liveBytes -= h->requested;
    h->magic = 0;
    if (h->sizeClass == 0) {
        CacheLarge(PrefixOf(h));
        return;
    }
    FreeBlock* b = reinterpret_cast<FreeBlock*>(h);
    b->next = pools.freeList[h->sizeClass];
    pools.freeList[h->sizeClass] = b;
}

void* HostRealloc(void* block, size_t size) {
    if (!block) return HostMalloc(size);
    if (InArena(block)) {
        const size_t old = ArenaOf(ArenaTagOf(block))->blockSize;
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
