#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "common/pool_runs.h"
#include "core/host.h"

// Work on a mesh's vertices or faces split into chunks that run side by side inside one call of
// the host: the call submits them, takes chunks itself, and returns only once every chunk has
// ended, so nothing outlives it. Each element is computed alone, with the same operations on
// any thread, so one thread gives the same result bit for bit as many. The chunks go to a
// thread pool of the plug-in's own: starting a thread for each call would cost more than a
// call's work on a large mesh.

// Elements of a chunk: large enough that claiming one costs nothing beside its work.
constexpr int kChunkElements = 16384;

// Calls work(first, last) for chunks that together cover [0, count), on up to `threads`
// threads at once; work must not throw. The chunks a pool that cannot take them leaves over
// run on the calling thread.
template <class Work>
void ForEachChunk(int count, int threads, Work&& work) {
    const int chunks = (count + kChunkElements - 1) / kChunkElements;
    threads = std::min(threads, chunks);
    if (threads <= 1) {
        if (count > 0) work(0, count);
        return;
    }
    auto chunk = [&work](size_t first, size_t last) { work(int(first), int(last)); };
    RunOnPool(size_t(count), size_t(kChunkElements), size_t(threads - 1), chunk);
}
