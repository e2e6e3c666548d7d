#pragma once

#include "host_array.h"
#include "hostsdk/mesh.h"

// The map channels of the host's meshes: an array of records, each a flag and two host arrays,
// its vertices and its faces (one for each face of the mesh). Mesh and PatchMesh name their
// records' arrays differently; MapArrays says which members they are.

template <class Map, class Vert, class Face>
struct MapArrays {
    Vert* Map::*verts;
    int Map::*numVerts;
    Face* Map::*faces;
    int Map::*numFaces;

    void Free(Map& map) const {
        FreeHostArray(map.*verts, map.*numVerts);
        FreeHostArray(map.*faces, map.*numFaces);
        map.supported = false;
    }

    void Copy(Map& to, const Map& from) const {
        to.supported = from.supported;
        CopyHostArray(to.*verts, to.*numVerts, from.*verts, from.*numVerts);
        CopyHostArray(to.*faces, to.*numFaces, from.*faces, from.*numFaces);
    }
};

// Channels from n on are dropped; new channels start unsupported. FALSE, changing nothing, for
// more than MAX_MESHMAPS or when the heap cannot hold them.
template <class Map, class Vert, class Face>
BOOL ResizeMaps(Map*& maps, int& numMaps, int n, BOOL keep,
                const MapArrays<Map, Vert, Face>& arrays) {
    if (n < 0 || n > MAX_MESHMAPS) return FALSE;
    if (keep && n >= numMaps) return ResizeHostArray(maps, numMaps, n, true);
    for (int mp = keep ? n : 0; mp < numMaps; ++mp) arrays.Free(maps[mp]);
    return ResizeHostArray(maps, numMaps, n, keep);
}

// Face records whose new value is all zero bytes, so that a zeroed block holds new ones.
template <class T>
struct NewIsZero : std::false_type {};
template <>
struct NewIsZero<Face> : std::true_type {};
template <>
struct NewIsZero<TVFace> : std::true_type {};
static_assert(sizeof(Face) == 5 * sizeof(DWORD) && sizeof(TVFace) == 3 * sizeof(DWORD),
              "face records are their words alone");

// Resizes a face array to n keeping its entries, new ones unset; an empty one of records that
// are zeros when new is made zeroed instead (zeroed is then true), which a block fresh from the
// system is without a write, as it has nothing to keep.
template <class T>
bool ResizeFaceArray(T*& data, int& count, int n, bool& zeroed) {
    zeroed = NewIsZero<T>::value && count == 0 && !data && n > 0;
    if (!zeroed) return ResizeHostArray(data, count, n, true, NewElements::Unset);
    T* made = static_cast<T*>(HostCalloc(static_cast<size_t>(n), sizeof(T)));
    if (!made) return false;
    data = made;
    count = n;
    return true;
}

// A mesh's faces, and every supported channel's faces with them, resized to n. FALSE when the
// heap cannot hold them; everything is then as it was.
template <class MeshFace, class Map, class Vert, class Face>
BOOL ResizeFacesAndMaps(MeshFace*& faces, int& numFaces, Map* maps, int numMaps, int n, BOOL keep,
                        const MapArrays<Map, Vert, Face>& arrays) {
    if (n < 0) return FALSE;
    // Every array is resized keeping its entries, so that when one fails the others shrink back
    // to what they were, which cannot fail.
    const int facesBefore = numFaces;
    int mapFacesBefore[MAX_MESHMAPS];
    bool facesZeroed = false, mapZeroed[MAX_MESHMAPS] = {};
    bool sized = ResizeFaceArray(faces, numFaces, n, facesZeroed);
    int mp = 0;
    for (; sized && mp < numMaps; ++mp) {
        mapFacesBefore[mp] = maps[mp].*arrays.numFaces;
        if (maps[mp].supported)
            sized = ResizeFaceArray(maps[mp].*arrays.faces, maps[mp].*arrays.numFaces, n,
                                    mapZeroed[mp]);
    }
    if (!sized) {
        ResizeHostArray(faces, numFaces, facesBefore, true);
        for (int k = 0; k < mp; ++k)
            if (maps[k].supported)
                ResizeHostArray(maps[k].*arrays.faces, maps[k].*arrays.numFaces, mapFacesBefore[k],
                                true);
        return FALSE;
    }
    if (!facesZeroed) FillNew(faces, keep ? facesBefore : 0, n);
    for (int k = 0; k < numMaps; ++k)
        if (maps[k].supported && !mapZeroed[k])
            FillNew(maps[k].*arrays.faces, keep ? mapFacesBefore[k] : 0, n);
    return TRUE;
}

// Turns channel mp on with vertCount vertices and faceCount faces, new faces holding what
// faceFill says, which fill(map) then writes; a channel already on stays as it is. Turning it
// off frees it. A channel the mesh cannot have, or one the heap cannot hold, is not turned on
// and nothing changes.
template <class Map, class Vert, class Face, class Fill>
void SetMapSupport(Map*& maps, int& numMaps, int mp, BOOL support,
                   const MapArrays<Map, Vert, Face>& arrays, int vertCount, int faceCount,
                   NewElements faceFill, Fill fill) {
    if (mp < 0 || mp >= MAX_MESHMAPS) return;
    if (!support) {
        if (mp < numMaps) arrays.Free(maps[mp]);
        return;
    }
    const int mapsBefore = numMaps;
    if (mp >= numMaps && !ResizeMaps(maps, numMaps, mp + 1, TRUE, arrays)) return;
    Map& map = maps[mp];
    if (map.supported) return;
    if (!ResizeHostArray(map.*arrays.verts, map.*arrays.numVerts, vertCount, false) ||
        !ResizeHostArray(map.*arrays.faces, map.*arrays.numFaces, faceCount, false, faceFill)) {
        arrays.Free(map);
        ResizeMaps(maps, numMaps, mapsBefore, TRUE, arrays);
        return;
    }
    fill(map);
    map.supported = true;
}
