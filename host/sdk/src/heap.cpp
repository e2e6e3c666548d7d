#include "hostsdk/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Small blocks come from per-size-class free lists carved out of large slabs; bigger ones go
// straight to the C run-time. Every block carries a 16-byte header (keeping payloads 16-byte
// aligned) that names its class, so a block can be freed or resized by any module. The host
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

struct FreeBlock {
    FreeBlock* next;
};

struct Pools {
    FreeBlock* freeList[kClassCount + 1] = {};
    char* bump = nullptr;
    char* bumpEnd = nullptr;
    size_t liveBlocks = 0;
    size_t liveBytes = 0;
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
        if (size > SIZE_MAX - kHeaderSize) return nullptr;
        h = static_cast<Header*>(std::malloc(kHeaderSize + size));
        if (!h) return nullptr;
        h->sizeClass = 0;
    }
    h->magic = kMagic;
    h->requested = size;
    ++pools.liveBlocks;
    pools.liveBytes += size;
    return reinterpret_cast<char*>(h) + kHeaderSize;
}

void* HostCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = HostMalloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void HostFree(void* block) {
    if (!block) return;
    Header* h = HeaderOf(block);
    --pools.liveBlocks;
    pools.liveBytes -= h->requested;
    h->magic = 0;
    if (h->sizeClass == 0) {
        std::free(h);
        return;
    }
    FreeBlock* b = reinterpret_cast<FreeBlock*>(h);
    b->next = pools.freeList[h->sizeClass];
    pools.freeList[h->sizeClass] = b;
}

void* HostRealloc(void* block, size_t size) {
    if (!block) return HostMalloc(size);
    Header* h = HeaderOf(block);
    const size_t old = h->requested;
    if (h->sizeClass != 0 && size <= kSmallLimit &&
        SizeClassOf(size) == static_cast<int>(h->sizeClass)) {
        pools.liveBytes = pools.liveBytes - old + size;
        h->requested = size;
        return block;
    }
    if (h->sizeClass == 0 && size > kSmallLimit) {
        if (size > SIZE_MAX - kHeaderSize) return nullptr;
        Header* grown = static_cast<Header*>(std::realloc(h, kHeaderSize + size));
        if (!grown) return nullptr;
        pools.liveBytes = pools.liveBytes - old + size;
        grown->requested = size;
        return reinterpret_cast<char*>(grown) + kHeaderSize;
    }
    void* moved = HostMalloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    HostFree(block);
    return moved;
}

size_t HostHeapLiveBlocks() { return pools.liveBlocks; }
size_t HostHeapLiveBytes() { return pools.liveBytes; }

}  // extern "C"
