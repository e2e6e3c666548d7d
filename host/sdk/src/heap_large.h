#pragma once

#include <cstddef>

// Large blocks of the host heap: from the C run-time, each with a header that holds its size and
// a tag that tells a live block from a freed one. A freed block waits in a small cache for the
// next request it fits.
namespace hostheap {

// A block of size bytes with room for capacity (at least size), or null. With zeroed, its
// bytes are zero: a block fresh from the C run-time comes so unwritten, a cached one is cleared.
void* LargeAlloc(size_t size, size_t capacity, bool zeroed = false);
// Frees a live large block, giving the size it was asked for.
size_t LargeFree(void* p);
// The size last asked for a live large block.
size_t LargeRequested(const void* p);
// Gives a live large block the new size when it holds it without wasting more than half.
bool LargeResizeInPlace(void* p, size_t size);
// The large blocks live and the bytes asked for them.
void LiveLargeBlocks(size_t& blocks, size_t& bytes);

}  // namespace hostheap
