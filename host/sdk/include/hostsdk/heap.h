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
//
// What it costs, and why it is built so:
// - A block of up to 512 bytes (HostMalloc, HostFree): constant time, with no lock and no
//   interlocked instruction. The size's class comes from a table; the block is the next one of
//   the run of free blocks the calling thread bumps through, in address order. A free checks and
//   marks the block's state byte, which its page keeps apart from the blocks, and marks the page
//   as holding free blocks; the block just handed out goes straight back to the thread's run.
//   Nothing is read from a block or written into it, so a request costs what a page-bump
//   allocator's does and a freed block that is written to harms nothing of the heap's.
// - When a thread's run is used up: the next run of its page, found from the page's state bytes
//   (a byte per 16 bytes, read in order); when the page has none, under the depot's lock, the
//   lowest page of the class that a free has marked, found by a look at a byte per page in use,
//   or a new 64 KiB page, whose 4 KiB of state bytes are written once. Both are paid once per run
//   or page, not per block: the blocks come back in address order, as fresh ones do.
// - A larger block: the C run-time's, with a header; a few freed ones are kept for the next
//   request they fit, as an evaluated mesh asks for the same arrays again and again.
// - HostHeapLiveBlocks and HostHeapLiveBytes: a sum over the threads that use the heap, whatever
//   it holds, since each thread counts its own blocks and no block is ever visited to count.
// - A thread's end gives its pages back for other threads to search.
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
