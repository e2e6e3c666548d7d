#include <cstring>
#include <utility>

#include "hostsdk/heap.h"
#include "hostsdk/mn_mesh.h"

// A copy of more than four corners keeps them in heap arrays of its own.
void MNFace::CopyCornersToHeap(const MNFace& other) {
    if (!SetAlloc(other.deg)) {
        deg = 0;
        return;
    }
    std::memcpy(vtx, other.vtx, sizeof(int) * static_cast<size_t>(deg));
    std::memcpy(edges, other.edges, static_cast<size_t>(deg));
}

void MNFace::FreeHeapCorners() {
    HostFree(vtx);
    HostFree(edges);
}

MNFace::MNFace(MNFace&& other) noexcept
    : deg(other.deg),
      vtx(other.vtx),
      material(other.material),
      smGroup(other.smGroup),
      flags(other.flags),
      edges(other.edges),
      alloc(other.alloc) {
    if (other.IsInline()) {
        std::memcpy(inlineVtx, other.inlineVtx, sizeof inlineVtx);
        std::memcpy(inlineEdges, other.inlineEdges, sizeof inlineEdges);
        vtx = inlineVtx;
        edges = inlineEdges;
    }
    other.deg = other.alloc = 0;
    other.vtx = nullptr;
    other.edges = nullptr;
}

MNFace& MNFace::operator=(const MNFace& other) {
    if (this == &other || !SetAlloc(other.deg)) return *this;
    deg = other.deg;
    if (deg > 0) {
        std::memcpy(vtx, other.vtx, sizeof(int) * static_cast<size_t>(deg));
        std::memcpy(edges, other.edges, static_cast<size_t>(deg));
    }
    material = other.material;
    smGroup = other.smGroup;
    flags = other.flags;
    return *this;
}

bool MNFace::SetAlloc(int d) {
    if (d <= alloc) return true;
    if (d <= kInlineCorners) {
        // Only a face without corners yet is below the inline room.
        UseInline();
        for (int i = 0; i < kInlineCorners; ++i) {
            inlineVtx[i] = 0;
            inlineEdges[i] = MN_EDGE_VISIBLE;
        }
        return true;
    }
    int* grownVtx = static_cast<int*>(HostMalloc(sizeof(int) * static_cast<size_t>(d)));
    BYTE* grownEdges = static_cast<BYTE*>(HostMalloc(static_cast<size_t>(d)));
    if (!grownVtx || !grownEdges) {
        HostFree(grownVtx);
        HostFree(grownEdges);
        return false;
    }
    if (alloc > 0) {
        std::memcpy(grownVtx, vtx, sizeof(int) * static_cast<size_t>(alloc));
        std::memcpy(grownEdges, edges, static_cast<size_t>(alloc));
    }
    for (int i = alloc; i < d; ++i) {
        grownVtx[i] = 0;
        grownEdges[i] = MN_EDGE_VISIBLE;
    }
    if (!IsInline()) {
        HostFree(vtx);
        HostFree(edges);
    }
    vtx = grownVtx;
    edges = grownEdges;
    alloc = d;
    return true;
}

void MNFace::MakePoly(int fdeg, const int* vv, const bool* smooth, const bool* visible) {
    if (fdeg < 0 || !SetAlloc(fdeg)) return;
    deg = fdeg;
    for (int i = 0; i < fdeg; ++i) {
        vtx[i] = vv[i];
        edges[i] = static_cast<BYTE>(((!visible || visible[i]) ? MN_EDGE_VISIBLE : 0) |
                                     ((smooth && smooth[i]) ? MN_EDGE_SMOOTH : 0));
    }
}
