#pragma once

#include <cstddef>

#include "hostsdk/heap.h"
#include "hostsdk/tab.h"

// UVW face records, their index arrays and the tables that own them. Both plug-ins and the UVW
// file code meet here, so this header needs nothing but the host heap and its Tab.

// One face of a UVW face list: its corners index the UVW vertex list filled by the same call.
// Copied bitwise by its Tab; `indices` is an array of exactly `degree` ints from
// AllocUVWIndices, owned by this record alone and released by whoever holds the list.
struct UVWFace {
    int degree;
    int matID;  // the host's 16-bit material id, zero-extended
    int* indices;
};

// A new index array of n ints on the host heap, or null when n is 0 or the heap is exhausted.
// The one allocator of every face record's arrays: one plug-in may free what the other made.
inline int* AllocUVWIndices(int n) {
    return n > 0 ? static_cast<int*>(HostMalloc(sizeof(int) * static_cast<size_t>(n))) : nullptr;
}

inline void FreeUVWIndices(int* indices) {
    HostFree(indices);
}

// A vertex table and a face table whose records own index arrays, released together when the
// owner goes: every record's arrays, then both tables' storage. The tables are plain Tabs, so
// they can be passed as they are to what fills them (GetUVWs, ReadUVWFile). Releasing a face
// table's arrays is ReleaseFaceArrays(Tab<Face>&), declared beside each record type; it also
// empties the table.
template <class Vertex, class Face>
class UVWTables {
public:
    Tab<Vertex> verts;
    Tab<Face> faces;

    UVWTables() = default;
    UVWTables(const UVWTables&) = delete;
    UVWTables& operator=(const UVWTables&) = delete;
    ~UVWTables() { Release(); }

    void Release() {
        ReleaseFaceArrays(faces);
        verts.Init();
    }
};
