#pragma once

#include <xmmintrin.h>

#include "core/host.h"
#include "core/threads_setting.h"
#include "uvwfile/uvw_records.h"

// How many records ahead a loop over the index arrays fetches one: arrays made on other threads
// lie anywhere in the heap, and a miss on each would stall the loop.
constexpr int kIndicesAhead = 16;

// Calls use(j, record) for every record, a chunk of records at a time side by side, and frees
// each record's index array as soon as it is used, while it is still at hand; then empties the
// list. use must not throw.
template <class Use>
void UseAndReleaseFaces(Tab<UVWFace>& faces, int threads, Use use) {
    const UVWFace* records = faces.Count() > 0 ? faces.Addr(0) : nullptr;
    ForEachChunk(faces.Count(), threads, [&](int first, int last) {
        // Copies of the chunk's own: what the closure holds is read again after every free,
        // which the compiler cannot see into.
        const UVWFace* const at = records;
        const Use useRecord = use;
        for (int j = first; j < last; ++j) {
            if (j + kIndicesAhead < last)
                _mm_prefetch(reinterpret_cast<const char*>(at[j + kIndicesAhead].indices),
                             _MM_HINT_T0);
            useRecord(j, at[j]);
            FreeUVWIndices(at[j].indices);
        }
    });
    faces.Init();
}

// Releases every record's index array, then the list's storage.
inline void ReleaseFaceArrays(Tab<UVWFace>& faces) {
    UseAndReleaseFaces(faces, WorkerThreadsFor(faces.Count()), [](int, const UVWFace&) {});
}

// The UVW vertex list and the UVW face list of one GetUVWs call, released when they go. The
// caller makes them empty and passes verts and faces to GetUVWs.
using UVWLists = UVWTables<Point3, UVWFace>;
