#include <cstring>
#include <utility>

#include "hostsdk/heap.h"
#include "hostsdk/mn_mesh.h"

MNFace::MNFace(const MNFace& other) {
    *this = other;
}

MNFace::MNFace(MNFace&& other) noexcept
    : deg(other.deg),
      vtx(other.vtx),
      material(other.material),
      smGroup(other.smGroup),
      flags(other.flags),
      edges(other.edges),
      alloc(other.alloc) {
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

MNFace::~MNFace() {
    HostFree(vtx);
    HostFree(edges);
}

bool MNFace::SetAlloc(int d) {
    if (d <= alloc) return true;
    int* grownVtx = static_cast<int*>(HostRealloc(vtx, sizeof(int) * static_cast<size_t>(d)));
    if (!grownVtx) return false;
    vtx = grownVtx;
    BYTE* grownEdges = static_cast<BYTE*>(HostRealloc(edges, static_cast<size_t>(d)));
    if (!grownEdges) return false;
    edges = grownEdges;
    for (int i = alloc; i < d; ++i) {
        vtx[i] = 0;
        edges[i] = MN_EDGE_VISIBLE;
    }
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
