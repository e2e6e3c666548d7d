#pragma once

#include "hostsdk/box3.h"
#include "hostsdk/mn_map.h"

// Per-edge bits of a polygon; edge i runs from corner i to the next corner.
constexpr BYTE MN_EDGE_VISIBLE = 0x1;
constexpr BYTE MN_EDGE_SMOOTH = 0x2;

// Flag of a polygon mesh whose edge list is built (FillInMesh).
constexpr DWORD MN_MESH_FILLED_IN = 0x1;

class MNVert {
public:
    Point3 p = Point3(0, 0, 0);
    DWORD flags = 0;

    BOOL GetFlag(DWORD fl) const { return (flags & fl) ? TRUE : FALSE; }
    void SetFlag(DWORD fl, bool on = true) { flags = on ? (flags | fl) : (flags & ~fl); }
    void ClearFlag(DWORD fl) { flags &= ~fl; }
};

// A polygon of a polygon mesh: deg corners in vtx, each a vertex index. A new face has no
// corners and room for four.
class HOSTSDK_API MNFace {
public:
    int deg = 0;
    int* vtx = inlineVtx;
    MtlID material = 0;
    DWORD smGroup = 0;
    DWORD flags = 0;

    MNFace() = default;
    // Inline here: a mesh copies and frees its faces a million at a time.
    MNFace(const MNFace& other)
        : deg(other.deg), material(other.material), smGroup(other.smGroup), flags(other.flags) {
        if (other.deg <= kInlineCorners) {
            // Any arrays of other's hold at least four entries.
            const BYTE* edges = other.Edges();
            for (int i = 0; i < kInlineCorners; ++i) inlineVtx[i] = other.vtx[i];
            for (int i = 0; i < kInlineCorners; ++i) inlineEdges[i] = edges[i];
        } else {
            CopyCornersToHeap(other);
        }
    }
    MNFace(MNFace&& other) noexcept;
    MNFace& operator=(const MNFace& other);
    ~MNFace() {
        if (!IsInline()) ReleaseCorners();
    }

    // True when no face in the process keeps its corners on the heap: an array of faces then
    // owns nothing but itself and is released without visiting each face.
    static bool NoneOwnsMemory();

    // Room for d corners, keeping those there; deg is not changed.
    bool SetAlloc(int d) { return d <= Capacity() || Grow(d); }
    // The polygon of the fdeg corners vv. smooth and visible give each edge's state; null
    // means no smooth edges, or every edge visible. The face stays as it was when the heap
    // cannot hold fdeg corners.
    void MakePoly(int fdeg, const int* vv, const bool* smooth = nullptr,
                  const bool* visible = nullptr);
    bool EdgeVisible(int e) const { return (Edges()[e] & MN_EDGE_VISIBLE) != 0; }
    bool EdgeSmooth(int e) const { return (Edges()[e] & MN_EDGE_SMOOTH) != 0; }

    BOOL GetFlag(DWORD fl) const { return (flags & fl) ? TRUE : FALSE; }
    void SetFlag(DWORD fl, bool on = true) { flags = on ? (flags | fl) : (flags & ~fl); }
    void ClearFlag(DWORD fl) { flags &= ~fl; }

private:
    // Polygons of up to four corners keep them, and their edges' state, in the face itself: a
    // dense mesh would otherwise make heap blocks for each. A larger one has one heap block:
    // its corners, then a byte of edge state for each.
    static constexpr int kInlineCorners = 4;
    bool IsInline() const { return vtx == inlineVtx; }
    // A heap block's size in corners is kept in the first inline slot, which such a face does
    // not use.
    int Capacity() const { return IsInline() ? kInlineCorners : inlineVtx[0]; }
    BYTE* Edges() { return IsInline() ? inlineEdges : reinterpret_cast<BYTE*>(vtx + inlineVtx[0]); }
    const BYTE* Edges() const { return const_cast<MNFace*>(this)->Edges(); }
    // Moves the corners to a heap block for d; false, changing nothing, when the heap is full.
    bool Grow(int d);
    // Copies other's deg corners into a new heap block; on failure the face has none.
    void CopyCornersToHeap(const MNFace& other);
    // Frees the heap block of a face that has one.
    void ReleaseCorners();

    int inlineVtx[kInlineCorners] = {};
    BYTE inlineEdges[kInlineCorners] = {MN_EDGE_VISIBLE, MN_EDGE_VISIBLE, MN_EDGE_VISIBLE,
                                        MN_EDGE_VISIBLE};
};

// An edge of the derived topology: its two ends and the faces on either side (f2 is -1 on a
// border).
struct MNEdge {
    int v1 = 0, v2 = 0;
    int f1 = -1, f2 = -1;
};

// A polygon mesh: vertices, polygons and map channels (channel 0 is the vertex colour), plus
// what the finishing calls derive from them: the edge list and the bounding box. numv, numf,
// v and f are read-only: the set-count calls size them.
class HOSTSDK_API MNMesh {
public:
    int numv = 0;
    int numf = 0;
    MNVert* v = nullptr;
    MNFace* f = nullptr;

    MNMesh() = default;
    MNMesh(const MNMesh& other);
    MNMesh& operator=(const MNMesh& other);
    ~MNMesh();

    // Both keep the entries that fit; new vertices sit at the origin, new faces have no corners.
    // False, changing nothing, for a count the heap cannot hold.
    bool setNumVerts(int n);
    bool setNumFaces(int n);
    int VNum() const { return numv; }
    int FNum() const { return numf; }
    MNVert* V(int i) { return v + i; }
    Point3& P(int i) { return v[i].p; }
    MNFace* F(int i) { return f + i; }

    int MNum() const { return numm; }
    // Null for a channel at or past MNum.
    MNMap* M(int mp) { return mp >= 0 && mp < numm ? maps + mp : nullptr; }
    // New channels are empty and dead (not in use); channels from n on are dropped. A count
    // above MAX_MESHMAPS, or one the heap cannot hold, changes nothing: MNum tells.
    void SetMapNum(int n);

    // The edge list is built when first asked for after FillInMesh: most jobs never read it.
    int ENum() const {
        BuildPendingEdges();
        return nume;
    }
    MNEdge* E(int i) {
        BuildPendingEdges();
        return edges + i;
    }

    BOOL GetFlag(DWORD fl) const { return (flags & fl) ? TRUE : FALSE; }

    // The box of the live vertices, recomputed after InvalidateGeomCache.
    Box3 GetBoundingBox();
    // Call after moving vertices.
    void InvalidateGeomCache();
    // Call after changing faces: drops the edge list. With clearCacheFlags the geometry cache
    // goes too, as a topology change usually comes with new positions.
    void InvalidateTopoCache(bool clearCacheFlags = true);
    // Derives the edge list of the live faces (built on first use; the faces must not change
    // before InvalidateTopoCache, as with the host's own).
    void FillInMesh();
    // Removes dead faces and vertices (and faces on dead vertices), renumbering the rest and
    // the faces of the channels in use. True when anything was removed.
    bool CollapseDeadStructs();
    // Readies the mesh for evaluation: dead parts collapsed, edge list built.
    void PrepForPipeline();

    // The triangle mesh of the live faces: each polygon fanned from its first corner in face
    // order, keeping material, smoothing group and edge visibility; every vertex is kept so
    // indices stay. Channels in use whose faces match the polygons are fanned alike.
    void OutToTri(Mesh& out) const;

    void ClearAndFree();

    // The mesh in a scene file, as the chunks of the current one (mn_mesh_io.cpp). Load
    // replaces everything, refuses a corner that names no vertex and rebuilds the edge list of a
    // mesh saved with one.
    IOResult Save(ISave* isave);
    IOResult Load(ILoad* iload);

private:
    void BuildPendingEdges() const {
        if (edgesPending) BuildEdges();
    }
    void BuildEdges() const;

    int numm = 0;
    MNMap* maps = nullptr;
    // Derived on demand, so kept by const readers.
    mutable int nume = 0;
    mutable MNEdge* edges = nullptr;
    mutable bool edgesPending = false;
    mutable DWORD flags = 0;
    Box3 box;
    bool boxValid = false;
};
