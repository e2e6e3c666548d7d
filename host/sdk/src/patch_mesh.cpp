#include "hostsdk/patch_mesh.h"

#include "host_array.h"

PatchMesh::PatchMesh(const PatchMesh& other) {
    *this = other;
}

PatchMesh& PatchMesh::operator=(const PatchMesh& other) {
    if (this == &other) return *this;
    FreeAll();
    CopyHostArray(verts, numVerts, other.verts, other.numVerts);
    CopyHostArray(vecs, numVecs, other.vecs, other.numVecs);
    CopyHostArray(patches, numPatches, other.patches, other.numPatches);
    setNumMaps(other.numMaps, FALSE);
    for (int mp = 0; mp < numMaps; ++mp) {
        const PatchMap& from = other.maps[mp];
        PatchMap& to = maps[mp];
        to.supported = from.supported;
        CopyHostArray(to.tv, to.numTVerts, from.tv, from.numTVerts);
        CopyHostArray(to.tvp, to.numTVPatches, from.tvp, from.numTVPatches);
    }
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

BOOL PatchMesh::setNumPatches(int n, BOOL keep) {
    if (n < 0) return FALSE;
    // Every array is resized keeping its entries, so that when one fails the others shrink back
    // to what they were, which cannot fail.
    const int patchesBefore = numPatches;
    int mapPatchesBefore[MAX_MESHMAPS];
    bool sized = ResizeHostArray(patches, numPatches, n, true, NewElements::Unset);
    int mp = 0;
    for (; sized && mp < numMaps; ++mp) {
        mapPatchesBefore[mp] = maps[mp].numTVPatches;
        if (maps[mp].supported)
            sized =
                ResizeHostArray(maps[mp].tvp, maps[mp].numTVPatches, n, true, NewElements::Unset);
    }
    if (!sized) {
        ResizeHostArray(patches, numPatches, patchesBefore, true);
        for (int k = 0; k < mp; ++k)
            if (maps[k].supported)
                ResizeHostArray(maps[k].tvp, maps[k].numTVPatches, mapPatchesBefore[k], true);
        return FALSE;
    }
    FillNew(patches, keep ? patchesBefore : 0, n);
    for (int k = 0; k < numMaps; ++k)
        if (maps[k].supported) FillNew(maps[k].tvp, keep ? mapPatchesBefore[k] : 0, n);
    return TRUE;
}

BOOL PatchMesh::setNumMaps(int n, BOOL keep) {
    if (n < 0 || n > MAX_MESHMAPS) return FALSE;
    if (keep && n >= numMaps) return ResizeHostArray(maps, numMaps, n, true);
    for (int mp = keep ? n : 0; mp < numMaps; ++mp) FreeMap(maps[mp]);
    return ResizeHostArray(maps, numMaps, n, keep);
}

void PatchMesh::setMapSupport(int mp, BOOL support) {
    if (mp < 0 || mp >= MAX_MESHMAPS) return;
    if (!support) {
        if (mp < numMaps) FreeMap(maps[mp]);
        return;
    }
    const int mapsBefore = numMaps;
    if (mp >= numMaps && !setNumMaps(mp + 1, TRUE)) return;
    PatchMap& map = maps[mp];
    if (map.supported) return;
    if (!ResizeHostArray(map.tv, map.numTVerts, numVerts + numVecs, false) ||
        !ResizeHostArray(map.tvp, map.numTVPatches, numPatches, false)) {
        FreeMap(map);
        setNumMaps(mapsBefore, TRUE);
        return;
    }
    for (int i = 0; i < numVerts; ++i) map.tv[i].p = verts[i].p;
    for (int i = 0; i < numVecs; ++i) map.tv[numVerts + i].p = vecs[i].p;
    for (int j = 0; j < numPatches; ++j) {
        const Patch& patch = patches[j];
        TVPatch& tp = map.tvp[j];
        for (int k = 0; k < 4; ++k) tp.tv[k] = patch.v[k];
        for (int k = 0; k < 8; ++k) tp.handles[k] = numVerts + patch.vec[k];
        for (int k = 0; k < 4; ++k) tp.interiors[k] = numVerts + patch.interior[k];
    }
    map.supported = true;
}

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

void PatchMesh::FreeMap(PatchMap& map) {
    FreeHostArray(map.tv, map.numTVerts);
    FreeHostArray(map.tvp, map.numTVPatches);
    map.supported = false;
}
