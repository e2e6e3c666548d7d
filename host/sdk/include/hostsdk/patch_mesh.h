#pragma once

#include "hostsdk/mesh.h"

// A corner vertex of a patch mesh.
class PatchVert {
public:
    Point3 p = Point3(0, 0, 0);
};

// A handle or interior point of a patch mesh; vert is the corner a handle belongs to (-1 for an
// interior point).
class PatchVec {
public:
    Point3 p = Point3(0, 0, 0);
    int vert = -1;
};

enum PatchType { PATCH_UNDEF = 0, PATCH_TRI = 3, PATCH_QUAD = 4 };

// A triangular or quadrilateral Bezier patch. Corners index the mesh's vertices, handles and
// interiors its vectors. New patches start zeroed; a triangular patch uses three of each slot
// and leaves the rest as they were.
class HOSTSDK_API Patch {
public:
    int type = PATCH_UNDEF;
    int v[4] = {0, 0, 0, 0};
    int vec[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int interior[4] = {0, 0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = 0;  // the material id in the high 16 bits

    // Corners a, b, c; handles in edge order (ab, ba, bc, cb, ca, ac); interiors i1 to i3.
    void setTri(int a, int b, int c, int ab, int ba, int bc, int cb, int ca, int ac, int i1, int i2,
                int i3, DWORD sm = 1);
    // Corners a to d; handles in edge order (ab, ba, bc, cb, cd, dc, da, ad); interiors i1 to i4.
    void setQuad(int a, int b, int c, int d, int ab, int ba, int bc, int cb, int cd, int dc, int da,
                 int ad, int i1, int i2, int i3, int i4, DWORD sm = 1);
    int NumCorners() const { return type == PATCH_QUAD ? 4 : 3; }
    void setMatID(int id) {
        flags = (flags & ~(FACE_MATID_MASK << FACE_MATID_SHIFT)) |
                ((static_cast<DWORD>(id) & FACE_MATID_MASK) << FACE_MATID_SHIFT);
    }
    int getMatID() const { return static_cast<int>((flags >> FACE_MATID_SHIFT) & FACE_MATID_MASK); }
};

// A texture vertex of a patch map channel.
class PatchTVert {
public:
    UVVert p = UVVert(0, 0, 0);
    int aux1 = 0;  // free for the channel's user; the host does not read it
};

// The texture patch that maps one patch: corner, handle and interior texture vertices.
class TVPatch {
public:
    int tv[4] = {0, 0, 0, 0};
    int handles[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int interiors[4] = {0, 0, 0, 0};

    void setTVerts(int a, int b, int c, int d = 0) {
        tv[0] = a;
        tv[1] = b;
        tv[2] = c;
        tv[3] = d;
    }
};

// One map channel of a patch mesh: texture vertices and one texture patch per patch.
class PatchMap {
public:
    bool supported = false;
    int numTVerts = 0;
    int numTVPatches = 0;
    PatchTVert* tv = nullptr;
    TVPatch* tvp = nullptr;
};

// A mesh of Bezier patches: corner vertices, vectors (handles and interiors), patches and map
// channels. The arrays live on the host heap and are sized only through the set-count calls.
class HOSTSDK_API PatchMesh {
public:
    int numVerts = 0;
    int numVecs = 0;
    int numPatches = 0;
    PatchVert* verts = nullptr;
    PatchVec* vecs = nullptr;
    Patch* patches = nullptr;

    PatchMesh() = default;
    PatchMesh(const PatchMesh& other);
    PatchMesh& operator=(const PatchMesh& other);
    ~PatchMesh();

    // Each is FALSE, changing nothing, for a count the heap cannot hold.
    BOOL setNumVerts(int n, BOOL keep = FALSE);
    BOOL setNumVecs(int n, BOOL keep = FALSE);
    // The texture patches of every supported channel follow the patch count.
    BOOL setNumPatches(int n, BOOL keep = FALSE);
    int getNumVerts() const { return numVerts; }
    int getNumVecs() const { return numVecs; }
    int getNumPatches() const { return numPatches; }
    void setVert(int i, const Point3& p) { verts[i].p = p; }
    void setVec(int i, const Point3& p, int vert = -1) {
        vecs[i].p = p;
        vecs[i].vert = vert;
    }

    int getNumMaps() const { return numMaps; }
    // FALSE, changing nothing, for more than MAX_MESHMAPS or when the heap cannot hold them.
    BOOL setNumMaps(int n, BOOL keep = TRUE);
    BOOL getMapSupport(int mp) const { return mp >= 0 && mp < numMaps && maps[mp].supported; }
    // Turning a channel on gives it the default mapping of the geometry itself: the texture
    // vertices are the corner vertices followed by the vectors, and each texture patch takes
    // its patch's corners, handles and interiors at those places. A channel already on stays
    // as it is; turning one off frees it. A channel the mesh cannot have (below 0,
    // MAX_MESHMAPS or above), or one the heap cannot hold, is not turned on and nothing
    // changes: getMapSupport tells.
    void setMapSupport(int mp, BOOL support = TRUE);
    // FALSE, changing nothing, for a channel that is off or a count the heap cannot hold.
    BOOL setNumMapVerts(int mp, int n, BOOL keep = FALSE);
    int getNumMapVerts(int mp) const { return getMapSupport(mp) ? maps[mp].numTVerts : 0; }
    PatchTVert* mapVerts(int mp) { return getMapSupport(mp) ? maps[mp].tv : nullptr; }
    TVPatch* mapPatches(int mp) { return getMapSupport(mp) ? maps[mp].tvp : nullptr; }

    // The triangles of the patches' corners in patch order: one per triangular patch, two per
    // quadrilateral (fanned from its first corner), keeping material and smoothing group.
    // The stand-in does not tessellate the surface. Supported channels follow alike.
    void OutToTri(Mesh& out) const;

    void FreeAll();

    // The mesh in a scene file, as the chunks of the current one (patch_mesh_io.cpp). Load
    // replaces everything and refuses an index that names nothing.
    IOResult Save(ISave* isave);
    IOResult Load(ILoad* iload);

private:
    int numMaps = 0;
    PatchMap* maps = nullptr;
};
