/*
 * Keeps the map faces of a polygon mesh and the map channels that hold them. A map face has its
 * corners inside itself or, when there are too many, in a heap array, and a count of such faces
 * tells array code when there is nothing to destroy. A channel owns a vertex array and a face
 * array, sized, copied and freed by the host array calls.
 */
#include "hostsdk/mn_map.h"

#include <atomic>
#include <cstring>

#include "host_array.h"

namespace {
// Map faces whose corners are in a heap array: nearly always none.
std::atomic<long> facesOnHeap{0};
}  // namespace

bool MNMapFace::NoneOwnsMemory() {
    // The count covers the map faces of all channels, so a single one on the heap makes every
    // array visit its elements when destroying them.
    return facesOnHeap.load(std::memory_order_acquire) == 0;
}

// The corners must be on the heap, or the count would fall below the number of blocks in use.
void MNMapFace::ReleaseCorners() {
    HostFree(tv);
    tv = inlineTV;
    facesOnHeap.fetch_sub(1, std::memory_order_release);
}

// A copy of more than four corners keeps them in a heap array of its own.
void MNMapFace::CopyCornersToHeap(const MNMapFace& other) {
    if (!Grow(other.deg)) {
        deg = 0;
        return;
    }
    std::memcpy(tv, other.tv, sizeof(int) * static_cast<size_t>(deg));
}

MNMapFace::MNMapFace(MNMapFace&& other) noexcept : deg(other.deg) {
    if (other.IsInline()) {
        for (int i = 0; i < kInlineCorners; ++i) inlineTV[i] = other.inlineTV[i];
    } else {
        tv = other.tv;
        inlineTV[0] = other.inlineTV[0];
        // Pointing the source back at its own storage keeps its destructor from freeing the block
        // that has moved.
        other.tv = other.inlineTV;
    }
    other.deg = 0;
    for (int i = 0; i < kInlineCorners; ++i) other.inlineTV[i] = 0;
}

MNMapFace& MNMapFace::operator=(const MNMapFace& other) {
    if (this == &other || !SetAlloc(other.deg)) return *this;
    deg = other.deg;
    if (deg > 0) std::memcpy(tv, other.tv, sizeof(int) * static_cast<size_t>(deg));
    return *this;
}

bool MNMapFace::Grow(int d) {
    // Read before inlineTV[0] changes, since that entry holds the capacity of a face on the heap.
    const int kept = Capacity();
    int* grown = static_cast<int*>(HostMalloc(sizeof(int) * static_cast<size_t>(d)));
    if (!grown) return false;
    std::memcpy(grown, tv, sizeof(int) * static_cast<size_t>(kept));
    for (int i = kept; i < d; ++i) grown[i] = 0;
    // Only a face leaving its inline storage is counted; one that grows again just swaps blocks.
    if (IsInline())
        facesOnHeap.fetch_add(1, std::memory_order_relaxed);
    else
        HostFree(tv);
    tv = grown;
    inlineTV[0] = d;
    return true;
}

void MNMapFace::MakePoly(int fdeg, const int* tt) {
    if (fdeg < 0 || !SetAlloc(fdeg)) return;
    deg = fdeg;
    // A face of no corners skips the copy, so tt may then be null.
    if (fdeg > 0) std::memcpy(tv, tt, sizeof(int) * static_cast<size_t>(fdeg));
}

MNMap::MNMap(const MNMap& other) {
    *this = other;
}

MNMap::MNMap(MNMap&& other) noexcept
    : flags(other.flags), numv(other.numv), numf(other.numf), v(other.v), f(other.f) {
    // The source must let go of both arrays, or its destructor would free them a second time.
    other.numv = other.numf = 0;
    other.v = nullptr;
    other.f = nullptr;
}

MNMap& MNMap::operator=(const MNMap& other) {
    if (this == &other) return *this;
    flags = other.flags;
    CopyHostArray(v, numv, other.v, other.numv);
    CopyHostArray(f, numf, other.f, other.numf);
    return *this;
}

MNMap::~MNMap() {
    ClearAndFree();
}

bool MNMap::setNumVerts(int n) {
    // Existing entries survive: going from 10 to 4 keeps the first 4 and the storage, while 0
    // frees the array.
    return ResizeHostArray(v, numv, n, true);
}
bool MNMap::setNumFaces(int n) {
    return ResizeHostArray(f, numf, n, true);
}

void MNMap::ClearAndFree() {
    FreeHostArray(v, numv);
    FreeHostArray(f, numf);
}
