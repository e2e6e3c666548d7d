#pragma once

#include "hostsdk/export.h"
#include "hostsdk/point3.h"
#include "hostsdk/scene_io.h"
#include "hostsdk/win_types.h"

// A material id: the host keeps 16 bits of it.
typedef USHORT MtlID;

// A map vertex: U, V and W in x, y and z (red, green and blue in the vertex colour channel).
typedef Point3 UVVert;

// Map channels of a mesh: 0, the vertex colour, and the texture channels 1 to 99.
constexpr int MAX_MESHMAPS = 100;

// Edge-visibility bits of a face's flags: edge A runs v[0]-v[1], B v[1]-v[2], C v[2]-v[0].
constexpr DWORD EDGE_A = 0x1;
constexpr DWORD EDGE_B = 0x2;
constexpr DWORD EDGE_C = 0x4;
constexpr DWORD EDGE_ALL = EDGE_A | EDGE_B | EDGE_C;
// The material id takes the high 16 bits of the flags.
constexpr int FACE_MATID_SHIFT = 16;
constexpr DWORD FACE_MATID_MASK = 0xFFFF;

// A triangle of a Mesh.
class Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = 0;

    void setVerts(int a, int b, int c) {
        v[0] = static_cast<DWORD>(a);
        v[1] = static_cast<DWORD>(b);
        v[2] = static_cast<DWORD>(c);
    }
    DWORD getVert(int i) const { return v[i]; }
    void setSmGroup(DWORD g) { smGroup = g; }
    DWORD getSmGroup() const { return smGroup; }
    void setMatID(int id) {
        flags = (flags & ~(FACE_MATID_MASK << FACE_MATID_SHIFT)) |
                ((static_cast<DWORD>(id) & FACE_MATID_MASK) << FACE_MATID_SHIFT);
    }
    int getMatID() const { return static_cast<int>((flags >> FACE_MATID_SHIFT) & FACE_MATID_MASK); }
    void setEdgeVisFlags(int va, int vb, int vc) {
        flags = (flags & ~EDGE_ALL) | (va ? EDGE_A : 0) | (vb ? EDGE_B : 0) | (vc ? EDGE_C : 0);
    }
    int getEdgeVis(int edge) const { return (flags & (EDGE_A << edge)) ? 1 : 0; }
};

// A triangle of a map channel: its corners index the channel's map vertices.
class TVFace {
public:
    DWORD t[3] = {0, 0, 0};

    void setTVerts(int a, int b, int c) {
        t[0] = static_cast<DWORD>(a);
        t[1] = static_cast<DWORD>(b);
        t[2] = static_cast<DWORD>(c);
    }
    DWORD getTVert(int i) const { return t[i]; }
};

// One map channel of a Mesh: its own vertices and one map face per face of the mesh.
class MeshMap {
public:
    bool supported = false;
    int vnum = 0;
    int fnum = 0;
    UVVert* tv = nullptr;
    TVFace* tf = nullptr;
};

// A triangle mesh: vertices, faces and map channels (channel 0 is the vertex colour). The
// arrays live on the host heap and are sized only through the set-count calls.
class HOSTSDK_API Mesh {
public:
    int numVerts = 0;
    int numFaces = 0;
    Point3* verts = nullptr;
    Face* faces = nullptr;

    Mesh() = default;
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    ~Mesh();

    // With keep the first entries survive; new ones are zeroed. The host keeps no selection
    // sets, so synchSel has nothing to follow. FALSE, changing nothing, for a count the heap
    // cannot hold.
    BOOL setNumVerts(int n, BOOL keep = FALSE, BOOL synchSel = TRUE);
    // The faces of every supported map channel follow the face count. FALSE when the heap cannot
    // hold them; the mesh is then as it was.
    BOOL setNumFaces(int n, BOOL keep = FALSE, BOOL synchSel = TRUE);
    int getNumVerts() const { return numVerts; }
    int getNumFaces() const { return numFaces; }
    void setVert(int i, const Point3& p) { verts[i] = p; }
    void setVert(int i, float x, float y, float z) { verts[i] = Point3(x, y, z); }
    Point3& getVert(int i) { return verts[i]; }

    int getNumMaps() const { return numMaps; }
    // Channels from n on are dropped; new channels start unsupported. FALSE, changing nothing,
    // for more than MAX_MESHMAPS or when the heap cannot hold them.
    BOOL setNumMaps(int n, BOOL keep = TRUE);
    BOOL mapSupport(int mp) const { return mp >= 0 && mp < numMaps && maps[mp].supported; }
    // Turning a channel on gives it one map vertex at the origin and one map face per face,
    // all on that vertex; a channel already on stays as it is. Turning it off frees it. A
    // channel the mesh cannot have (below 0, MAX_MESHMAPS or above), or one the heap cannot
    // hold, is not turned on and nothing changes: mapSupport tells.
    void setMapSupport(int mp, BOOL support = TRUE);
    // With keep, the first entries stay and new ones are zero; without, the entries are the
    // caller's to write. FALSE, changing nothing, for a channel that is off or a count the heap
    // cannot hold.
    BOOL setNumMapVerts(int mp, int n, BOOL keep = FALSE);
    BOOL setNumMapFaces(int mp, int n, BOOL keep = FALSE);
    int getNumMapVerts(int mp) const { return mapSupport(mp) ? maps[mp].vnum : 0; }
    int getNumMapFaces(int mp) const { return mapSupport(mp) ? maps[mp].fnum : 0; }
    UVVert* mapVerts(int mp) { return mapSupport(mp) ? maps[mp].tv : nullptr; }
    TVFace* mapFaces(int mp) { return mapSupport(mp) ? maps[mp].tf : nullptr; }
    MeshMap& Map(int mp) { return maps[mp]; }

    // Frees everything: no vertices, faces or channels.
    void FreeAll();

    // The mesh in a scene file, as the chunks of the current one (mesh_io.cpp). Load replaces
    // everything and refuses a corner that names no vertex.
    IOResult Save(ISave* isave);
    IOResult Load(ILoad* iload);

private:
    int numMaps = 0;
    MeshMap* maps = nullptr;
};
