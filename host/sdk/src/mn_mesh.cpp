/*
 * Owns the arrays of a polygon mesh and two things derived from them, the edge list and the
 * bounding box. Resizing vertices or faces does not touch what is derived, so code that edits the
 * mesh has to call the matching invalidate method afterwards.
 */
#include "hostsdk/mn_mesh.h"

#include "host_array.h"

MNMesh::MNMesh(const MNMesh& other) {
    *this = other;
}

MNMesh& MNMesh::operator=(const MNMesh& other) {
    if (this == &other) return *this;
    CopyHostArray(v, numv, other.v, other.numv);
    CopyHostArray(f, numf, other.f, other.numf);
    CopyHostArray(maps, numm, other.maps, other.numm);
    // A list still to be built is built by the copy when asked for.
    CopyHostArray(edges, nume, other.edges, other.nume);
    edgesPending = other.edgesPending;
    flags = other.flags;
    box = other.box;
    boxValid = other.boxValid;
    return *this;
}

MNMesh::~MNMesh() {
    ClearAndFree();
}

bool MNMesh::setNumVerts(int n) {
    return ResizeHostArray(v, numv, n, true);
}
bool MNMesh::setNumFaces(int n) {
    return ResizeHostArray(f, numf, n, true);
}

void MNMesh::SetMapNum(int n) {
    if (n > MAX_MESHMAPS) return;
    const int before = numm;
    if (!ResizeHostArray(maps, numm, n, true)) return;
    // Added channels start out dead: going from 2 to 5 marks 2, 3 and 4. A shrink marks none.
    for (int mp = before; mp < numm; ++mp) maps[mp].SetFlag(MN_DEAD);
}

Box3 MNMesh::GetBoundingBox() {
    if (!boxValid) {
        box.Init();
        // Dead vertices keep their place in the array but do not widen the box.
        for (int i = 0; i < numv; ++i)
            if (!v[i].GetFlag(MN_DEAD)) box += v[i].p;
        boxValid = true;
    }
    return box;
}

void MNMesh::InvalidateGeomCache() {
    boxValid = false;
}

void MNMesh::InvalidateTopoCache(bool clearCacheFlags) {
    FreeHostArray(edges, nume);
    edgesPending = false;
    flags &= ~MN_MESH_FILLED_IN;
    // Without clearCacheFlags the box survives.
    if (clearCacheFlags) InvalidateGeomCache();
}

void MNMesh::ClearAndFree() {
    FreeHostArray(v, numv);
    FreeHostArray(f, numf);
    FreeHostArray(maps, numm);
    InvalidateTopoCache(true);
}
