#pragma once

#include <xmmintrin.h>

#include "core/host.h"
#include "core/threads_setting.h"

// One face of a UVW face list: its corners index the UVW vertex list filled by the same call.
// Copied bitwise by its Tab; `indices` is an array of exactly `degree` ints on the host heap,
// owned by this record alone and released by whoever holds the list.
struct UVWFace {
    int degree;
    int matID;  // the host's 16-bit material id, zero-extended
    int* indices;
};

// How many records ahead a loop over the index arrays fetches one: arrays made on other threads
// lie anywhere in the heap, and a miss on each would stall the loop.
constexpr int kIndicesAhead = 16;

// A new index array of n ints on the host heap, or null when n is 0 or the heap is exhausted.
inline int* AllocUVWIndices(int n) {
    return n > 0 ? static_cast<int*>(HostMalloc(sizeof(int) * static_cast<size_t>(n))) : nullptr;
}

// Releases every record's index array, a chunk of records at a time side by side, then the
// storage of both lists.
inline void ReleaseUVWLists(Tab<Point3>& uvws, Tab<UVWFace>& faces) {
    UVWFace* records = faces.Count() > 0 ? faces.Addr(0) : nullptr;
    ForEachChunk(faces.Count(), WorkerThreadsFor(faces.Count()), [records](int first, int last) {
        for (int j = first; j < last; ++j) {
            if (j + kIndicesAhead < last)
                _mm_prefetch(reinterpret_cast<const char*>(records[j + kIndicesAhead].indices),
                             _MM_HINT_T0);
            HostFree(records[j].indices);
        }
    });
    faces.Init();
    uvws.Init();
}
