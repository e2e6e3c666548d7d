#pragma once

#include <cstddef>
#include <new>

#include "hostsdk/export.h"

// The host heap. Everything that one module allocates and another releases (objects freed
// through DeleteThis, Tab storage, the index arrays of UVW lists) goes through these, so both
// plug-ins and the host share one allocator. Blocks of up to 512 bytes come from size-class
// pools, so a million small arrays cost little more than one big one.
extern "C" {
HOSTSDK_API void* HostMalloc(size_t size);
HOSTSDK_API void* HostCalloc(size_t count, size_t size);
HOSTSDK_API void* HostRealloc(void* block, size_t size);
HOSTSDK_API void HostFree(void* block);
// Many blocks of one size at once, for a list whose every record owns a small array: count
// blocks of size bytes laid end to end, block i at the returned address plus i * size. Each is
// freed alone with HostFree (or resized with HostRealloc) like any other; the first is 16-byte
// aligned. Null when size or count is 0 or the heap cannot hold them.
HOSTSDK_API void* HostMallocEach(size_t size, size_t count);
// Frees the block stored as a pointer at first + i * stride bytes (a field of the i-th record)
// for each i below count, as HostFree would: releasing a list of such records in one call.
HOSTSDK_API void HostFreeEach(const void* first, size_t count, size_t stride);
// Number of blocks allocated and not yet freed; tests use it to check ownership rules.
HOSTSDK_API size_t HostHeapLiveBlocks();
// Bytes requested by the blocks that are still live.
HOSTSDK_API size_t HostHeapLiveBytes();
}

// Base of every host object: new and delete route to the host heap.
class MaxHeapOperators {
public:
    static void* operator new(size_t size) {
        if (void* p = HostMalloc(size)) return p;
        throw std::bad_alloc();
    }
    static void* operator new(size_t size, const std::nothrow_t&) noexcept {
        return HostMalloc(size);
    }
    static void* operator new[](size_t size) {
        if (void* p = HostMalloc(size)) return p;
        throw std::bad_alloc();
    }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* p) noexcept { HostFree(p); }
    static void operator delete(void* p, const std::nothrow_t&) noexcept { HostFree(p); }
    static void operator delete[](void* p) noexcept { HostFree(p); }
    static void operator delete(void*, void*) noexcept {}
};
