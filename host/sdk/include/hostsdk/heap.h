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
//   interlocked instruction. The size's class comes from a table; the block is the head of the
//   calling thread's free list of that class, or the next one of the page the thread bumps
//   through; a free checks the block's state byte in its page and pushes the block on the
//   freeing thread's list. The bookkeeping is a state byte per block and the thread's own counts,
//   so a block costs about what a bump allocator's does, and a list is linked through the freed
//   blocks themselves, whose memory the next user touches anyway.
// - Once per 128 KiB of a class that a thread frees or takes beyond its two lists, a whole list
//   moves to or from the shared depot under its lock: constant time, since a list moves as its
//   two ends. A new 64 KiB page costs one write of its 4 KiB of state bytes.
// - A larger block: the C run-time's, with a header; a few freed ones are kept for the next
//   request they fit, as an evaluated mesh asks for the same arrays again and again.
// - HostHeapLiveBlocks and HostHeapLiveBytes: a sum over the threads that use the heap, whatever
//   it holds, since each thread counts its own blocks and no block is ever visited to count.
// - A thread's end gives its lists and its page to the depot, for other threads to use.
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
