#include "hostsdk/mesh.h"

#include <cstring>

#include "host_array.h"

Mesh::Mesh(const Mesh& other) {
    *this = other;
}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    FreeAll();
    CopyHostArray(verts, numVerts, other.verts, other.numVerts);
    CopyHostArray(faces, numFaces, other.faces, other.numFaces);
    setNumMaps(other.numMaps, FALSE);
    for (int mp = 0; mp < numMaps; ++mp) {
        const MeshMap& from = other.maps[mp];
        MeshMap& to = maps[mp];
        to.supported = from.supported;
        CopyHostArray(to.tv, to.vnum, from.tv, from.vnum);
        CopyHostArray(to.tf, to.fnum, from.tf, from.fnum);
    }
    return *this;
}

Mesh::~Mesh() {
    FreeAll();
}

BOOL Mesh::setNumVerts(int n, BOOL keep, BOOL) {
    return ResizeHostArray(verts, numVerts, n, keep);
}

BOOL Mesh::setNumFaces(int n, BOOL keep, BOOL) {
    if (n < 0) return FALSE;
    // Every array is resized keeping its entries, so that when one fails the others shrink back
    // to what they were, which cannot fail.
    const int facesBefore = numFaces;
    int mapFacesBefore[MAX_MESHMAPS];
    bool sized = ResizeHostArray(faces, numFaces, n, true, NewElements::Unset);
    int mp = 0;
    for (; sized && mp < numMaps; ++mp) {
        mapFacesBefore[mp] = maps[mp].fnum;
        if (maps[mp].supported)
            sized = ResizeHostArray(maps[mp].tf, maps[mp].fnum, n, true, NewElements::Unset);
    }
    if (!sized) {
        ResizeHostArray(faces, numFaces, facesBefore, true);
        for (int k = 0; k < mp; ++k)
            if (maps[k].supported)
                ResizeHostArray(maps[k].tf, maps[k].fnum, mapFacesBefore[k], true);
        return FALSE;
    }
    FillNew(faces, keep ? facesBefore : 0, n);
    for (int k = 0; k < numMaps; ++k)
        if (maps[k].supported) FillNew(maps[k].tf, keep ? mapFacesBefore[k] : 0, n);
    return TRUE;
}

BOOL Mesh::setNumMaps(int n, BOOL keep) {
    if (n < 0 || n > MAX_MESHMAPS) return FALSE;
    if (keep && n >= numMaps) return ResizeHostArray(maps, numMaps, n, true);
    for (int mp = keep ? n : 0; mp < numMaps; ++mp) FreeMap(maps[mp]);
    return ResizeHostArray(maps, numMaps, n, keep);
}

void Mesh::setMapSupport(int mp, BOOL support) {
    if (mp < 0 || mp >= MAX_MESHMAPS) return;
    if (!support) {
        if (mp < numMaps) FreeMap(maps[mp]);
        return;
    }
    const int mapsBefore = numMaps;
    if (mp >= numMaps && !setNumMaps(mp + 1, TRUE)) return;
    MeshMap& map = maps[mp];
    if (map.supported) return;
    if (!ResizeHostArray(map.tv, map.vnum, 1, false) ||
        !ResizeHostArray(map.tf, map.fnum, numFaces, false, NewElements::Unset)) {
        FreeMap(map);
        setNumMaps(mapsBefore, TRUE);
        return;
    }
    // Every map face on vertex 0.
    FillNew(map.tf, 0, map.fnum);
    map.supported = true;
}

// Without keep, the channel's entries are the caller's to write: they are not cleared first.
BOOL Mesh::setNumMapVerts(int mp, int n, BOOL keep) {
    if (!mapSupport(mp)) return FALSE;
    return ResizeHostArray(maps[mp].tv, maps[mp].vnum, n, keep,
                           keep ? NewElements::Initialised : NewElements::Unset);
}

BOOL Mesh::setNumMapFaces(int mp, int n, BOOL keep) {
    if (!mapSupport(mp)) return FALSE;
    return ResizeHostArray(maps[mp].tf, maps[mp].fnum, n, keep,
                           keep ? NewElements::Initialised : NewElements::Unset);
}

void Mesh::FreeAll() {
    FreeHostArray(verts, numVerts);
    FreeHostArray(faces, numFaces);
    setNumMaps(0, FALSE);
}

void Mesh::FreeMap(MeshMap& map) {
    FreeHostArray(map.tv, map.vnum);
    FreeHostArray(map.tf, map.fnum);
    map.supported = false;
}
