#pragma once

#include <cstddef>
#include <new>

#include "hostsdk/export.h"

// The host heap. Everything that one module allocates and another releases (objects freed
// through DeleteThis, Tab storage, the index arrays of UVW lists) goes through these, so both
// plug-ins and the host share one allocator. It allocates and frees one block at a time, from
// any thread; a block may be freed on another thread than the one that made it. Blocks are
// 16-byte aligned. Freeing a pointer the heap did not hand out, or one already freed, stops the
// process with a message rather than corrupting the heap.
extern "C" {
HOSTSDK_API void* HostMalloc(size_t size);
HOSTSDK_API void* HostCalloc(size_t count, size_t size);
HOSTSDK_API void* HostRealloc(void* block, size_t size);
HOSTSDK_API void HostFree(void* block);
// Number of blocks allocated and not yet freed; tests use it to check ownership rules.
HOSTSDK_API size_t HostHeapLiveBlocks();
// Bytes requested by the blocks that are still live.
HOSTSDK_API size_t HostHeapLiveBytes();
// For tests of what runs out of memory: after `requests` more requests for memory succeed,
// every one fails as if the system had none left, until this is called again; a negative
// count stops the failing. A resize that needs no new memory is not a request. Gives how many
// requests the setting it replaces had still to grant (0 once they fail), or -1 when the heap
// was not failing, so a test can count the requests an operation makes.
HOSTSDK_API long HostHeapFailAfter(long requests);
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
