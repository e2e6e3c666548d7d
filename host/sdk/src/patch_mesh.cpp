/*
 * Owns the arrays of a patch mesh and keeps its mapping channels in step with its patches. The
 * shared array helpers do the resizing, and kMapArrays tells them which fields of a channel hold
 * its vertices and patches.
 */
#include "hostsdk/patch_mesh.h"

#include "host_array.h"
#include "mesh_maps.h"

static const MapArrays<PatchMap, PatchTVert, TVPatch> kMapArrays = {
    &PatchMap::tv, &PatchMap::numTVerts, &PatchMap::tvp, &PatchMap::numTVPatches};

PatchMesh::PatchMesh(const PatchMesh& other) {
    *this = other;
}

PatchMesh& PatchMesh::operator=(const PatchMesh& other) {
    // Without this test FreeAll would empty the source before it is copied.
    if (this == &other) return *this;
    FreeAll();
    CopyHostArray(verts, numVerts, other.verts, other.numVerts);
    CopyHostArray(vecs, numVecs, other.vecs, other.numVecs);
    CopyHostArray(patches, numPatches, other.patches, other.numPatches);
    // The channels must exist before the loop copies into them.
    setNumMaps(other.numMaps, FALSE);
    for (int mp = 0; mp < numMaps; ++mp) kMapArrays.Copy(maps[mp], other.maps[mp]);
    return *this;
}

PatchMesh::~PatchMesh() {
    FreeAll();
}

BOOL PatchMesh::setNumVerts(int n, BOOL keep) {
    return ResizeHostArray(verts, numVerts, n, keep);
}
BOOL PatchMesh::setNumVecs(int n, BOOL keep) {
    return ResizeHostArray(vecs, numVecs, n, keep);
}

// Resizes the patches and the channels' texture patches together, since a channel needs one
// texture patch for each patch.
BOOL PatchMesh::setNumPatches(int n, BOOL keep) {
    return ResizeFacesAndMaps(patches, numPatches, maps, numMaps, n, keep, kMapArrays);
}

BOOL PatchMesh::setNumMaps(int n, BOOL keep) {
    return ResizeMaps(maps, numMaps, n, keep, kMapArrays);
}

void PatchMesh::setMapSupport(int mp, BOOL support) {
    // The geometry's own mapping: the corner vertices, then the vectors.
    auto ownMapping = [&](PatchMap& map) {
        for (int i = 0; i < numVerts; ++i) map.tv[i].p = verts[i].p;
        for (int i = 0; i < numVecs; ++i) map.tv[numVerts + i].p = vecs[i].p;
        for (int j = 0; j < numPatches; ++j) {
            const Patch& patch = patches[j];
            TVPatch& tp = map.tvp[j];
            for (int k = 0; k < 4; ++k) tp.tv[k] = patch.v[k];
            // The vectors follow the corners in the channel's single vertex array, so their
            // indices shift by numVerts: with 4 vertices, vector 2 becomes map vertex 6.
            for (int k = 0; k < 8; ++k) tp.handles[k] = numVerts + patch.vec[k];
            for (int k = 0; k < 4; ++k) tp.interiors[k] = numVerts + patch.interior[k];
        }
    };
    SetMapSupport(maps, numMaps, mp, support, kMapArrays, numVerts + numVecs, numPatches,
                  NewElements::Initialised, ownMapping);
}

// A channel without support is refused, not switched on.
BOOL PatchMesh::setNumMapVerts(int mp, int n, BOOL keep) {
    if (!getMapSupport(mp)) return FALSE;
    return ResizeHostArray(maps[mp].tv, maps[mp].numTVerts, n, keep);
}

void PatchMesh::FreeAll() {
    FreeHostArray(verts, numVerts);
    FreeHostArray(vecs, numVecs);
    FreeHostArray(patches, numPatches);
    setNumMaps(0, FALSE);
}
