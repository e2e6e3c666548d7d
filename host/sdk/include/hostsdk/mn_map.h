#pragma once

#include "hostsdk/heap.h"
#include "hostsdk/mesh.h"

// Flag of a polygon-mesh part (vertex, face, map) that is no longer in use.
constexpr DWORD MN_DEAD = 0x2;

// A polygon of a map channel: its corners index the channel's map vertices. A new face has no
// corners and room for four.
class HOSTSDK_API MNMapFace {
public:
    int deg = 0;
    int* tv = inlineTV;

    MNMapFace() = default;
    // Inline here: a channel makes, copies and frees its faces a million at a time.
    MNMapFace(const MNMapFace& other) : deg(other.deg) {
        // Any array of other's holds at least four entries.
        if (other.deg <= kInlineCorners)
            for (int i = 0; i < kInlineCorners; ++i) inlineTV[i] = other.tv[i];
        else
            CopyCornersToHeap(other);
    }
    MNMapFace(MNMapFace&& other) noexcept;
    MNMapFace& operator=(const MNMapFace& other);
    ~MNMapFace() {
        if (!IsInline()) ReleaseCorners();
    }

    // True when no map face in the process keeps its corners on the heap: an array of map faces
    // then owns nothing but itself and is released without visiting each face.
    static bool NoneOwnsMemory();

    // Room for d corners, keeping those there; deg is not changed. False, changing nothing, when
    // the heap cannot hold them.
    bool SetAlloc(int d) { return d <= Capacity() || Grow(d); }
    // Leaves the face as it was when the heap cannot hold fdeg corners.
    void MakePoly(int fdeg, const int* tt);

private:
    // Faces of up to four corners keep them in the face itself: a dense mesh would otherwise
    // make a heap block for each.
    static constexpr int kInlineCorners = 4;
    bool IsInline() const { return tv == inlineTV; }
    // A heap array's size is kept in the first inline slot, which such a face does not use.
    int Capacity() const { return IsInline() ? kInlineCorners : inlineTV[0]; }
    // Moves the corners to a heap array of d; false, changing nothing, when the heap is full.
    bool Grow(int d);
    // Copies other's deg corners into a new heap array; on failure the face has none.
    void CopyCornersToHeap(const MNMapFace& other);
    // Frees the heap array of a face that has one.
    void ReleaseCorners();

    int inlineTV[kInlineCorners] = {};
};

// One map channel of a polygon mesh: its own vertices and, while in use, one map face per face.
// numv, numf, v and f are read-only: the set-count calls size them.
class HOSTSDK_API MNMap {
public:
    DWORD flags = 0;
    int numv = 0;
    int numf = 0;
    UVVert* v = nullptr;
    MNMapFace* f = nullptr;

    MNMap() = default;
    MNMap(const MNMap& other);
    MNMap(MNMap&& other) noexcept;
    MNMap& operator=(const MNMap& other);
    ~MNMap();

    // Both keep the entries that fit; new vertices are zeroed, new faces have no corners.
    // False, changing nothing, for a count the heap cannot hold.
    bool setNumVerts(int n);
    bool setNumFaces(int n);
    int VNum() const { return numv; }
    int FNum() const { return numf; }
    UVVert& V(int i) { return v[i]; }
    MNMapFace* F(int i) { return f + i; }

    BOOL GetFlag(DWORD fl) const { return (flags & fl) ? TRUE : FALSE; }
    void SetFlag(DWORD fl, bool on = true) { flags = on ? (flags | fl) : (flags & ~fl); }
    void ClearFlag(DWORD fl) { flags &= ~fl; }

    void ClearAndFree();
};
