/*
 * Keeps the corners and edge flags of a polygon face, inside the face itself when they are few and
 * in one heap block when they are more. A count of the faces with heap blocks, shared by the whole
 * module, lets array code skip destroying faces when there are none. Each path that takes or frees
 * a block must keep that count right.
 */
#include <atomic>
#include <cstring>

#include "hostsdk/heap.h"
#include "hostsdk/mn_mesh.h"

static_assert(sizeof(MNFace) <= 48, "a mesh copies its faces a million at a time");

namespace {
// Faces whose corners are in a heap block: nearly always none, on meshes of triangles and quads.
std::atomic<long> facesOnHeap{0};
}  // namespace

bool MNFace::NoneOwnsMemory() {
    return facesOnHeap.load(std::memory_order_acquire) == 0;
}

// Only for a face whose corners are on the heap: it frees vtx and lowers the count.
void MNFace::ReleaseCorners() {
    HostFree(vtx);
    vtx = inlineVtx;
    facesOnHeap.fetch_sub(1, std::memory_order_release);
}

// A copy of more than four corners keeps them in a heap block of its own.
void MNFace::CopyCornersToHeap(const MNFace& other) {
    // deg must already be other.deg, as it sizes the copies below; without memory the face ends up
    // with no corners.
    if (!Grow(other.deg)) {
        deg = 0;
        return;
    }
    std::memcpy(vtx, other.vtx, sizeof(int) * static_cast<size_t>(deg));
    std::memcpy(Edges(), other.Edges(), static_cast<size_t>(deg));
}

MNFace::MNFace(MNFace&& other) noexcept
    : deg(other.deg), material(other.material), smGroup(other.smGroup), flags(other.flags) {
    if (other.IsInline()) {
        std::memcpy(inlineVtx, other.inlineVtx, sizeof inlineVtx);
        std::memcpy(inlineEdges, other.inlineEdges, sizeof inlineEdges);
    } else {
        // The block changes hands, so the count stays the same. Its capacity, kept in
        // inlineVtx[0], goes with it.
        vtx = other.vtx;
        inlineVtx[0] = other.inlineVtx[0];
        other.vtx = other.inlineVtx;
    }
    // What is left is a new face.
    other.deg = 0;
    std::memset(other.inlineVtx, 0, sizeof other.inlineVtx);
    std::memset(other.inlineEdges, MN_EDGE_VISIBLE, sizeof other.inlineEdges);
}

MNFace& MNFace::operator=(const MNFace& other) {
    // When room cannot be had, the whole assignment is dropped, not just the corners.
    if (this == &other || !SetAlloc(other.deg)) return *this;
    deg = other.deg;
    if (deg > 0) {
        std::memcpy(vtx, other.vtx, sizeof(int) * static_cast<size_t>(deg));
        std::memcpy(Edges(), other.Edges(), static_cast<size_t>(deg));
    }
    material = other.material;
    smGroup = other.smGroup;
    flags = other.flags;
    return *this;
}

bool MNFace::Grow(int d) {
    const int kept = Capacity();
    const size_t corners = static_cast<size_t>(d);
    // One block holds the corners and then an edge byte for each: for 6 corners and 4-byte ints,
    // 30 bytes with the edges from byte 24.
    int* grown = static_cast<int*>(HostMalloc((sizeof(int) + 1) * corners));
    if (!grown) return false;
    BYTE* grownEdges = reinterpret_cast<BYTE*>(grown + d);
    std::memcpy(grown, vtx, sizeof(int) * static_cast<size_t>(kept));
    std::memcpy(grownEdges, Edges(), static_cast<size_t>(kept));
    for (int i = kept; i < d; ++i) {
        grown[i] = 0;
        grownEdges[i] = MN_EDGE_VISIBLE;
    }
    if (IsInline())
        facesOnHeap.fetch_add(1, std::memory_order_relaxed);
    else
        HostFree(vtx);
    vtx = grown;
    // Written last, because inlineVtx[0] may have been the first corner, copied above.
    inlineVtx[0] = d;
    return true;
}

// Without a visible array every edge is visible, and without a smooth array none is smooth.
// Material, smoothing group and flags are left alone.
void MNFace::MakePoly(int fdeg, const int* vv, const bool* smooth, const bool* visible) {
    if (fdeg < 0 || !SetAlloc(fdeg)) return;
    deg = fdeg;
    BYTE* edges = Edges();
    for (int i = 0; i < fdeg; ++i) {
        vtx[i] = vv[i];
        edges[i] = static_cast<BYTE>(((!visible || visible[i]) ? MN_EDGE_VISIBLE : 0) |
                                     ((smooth && smooth[i]) ? MN_EDGE_SMOOTH : 0));
    }
}
