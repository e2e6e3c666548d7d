/*
 * Manages the storage of a triangle mesh: its vertices, its faces and its map channels. Sizing
 * goes through the shared host array and map channel templates, which are told by kMapArrays where
 * a channel keeps its arrays. Faces are resized together with the faces of each supported channel,
 * so that the two stay matched.
 */
#include "hostsdk/mesh.h"

#include <cstring>

#include "host_array.h"
#include "mesh_maps.h"

static const MapArrays<MeshMap, UVVert, TVFace> kMapArrays = {&MeshMap::tv, &MeshMap::vnum,
                                                              &MeshMap::tf, &MeshMap::fnum};

Mesh::Mesh(const Mesh& other) {
    *this = other;
}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    FreeAll();
    CopyHostArray(verts, numVerts, other.verts, other.numVerts);
    CopyHostArray(faces, numFaces, other.faces, other.numFaces);
    // The old channels are gone by now, so a failed resize leaves numMaps at 0 and the loop below
    // copies nothing.
    setNumMaps(other.numMaps, FALSE);
    for (int mp = 0; mp < numMaps; ++mp) kMapArrays.Copy(maps[mp], other.maps[mp]);
    return *this;
}

Mesh::~Mesh() {
    FreeAll();
}

BOOL Mesh::setNumVerts(int n, BOOL keep, BOOL) {
    return ResizeHostArray(verts, numVerts, n, keep);
}

BOOL Mesh::setNumFaces(int n, BOOL keep, BOOL) {
    // When one array cannot grow, the ones already resized go back to their old counts, and the
    // result is FALSE.
    return ResizeFacesAndMaps(faces, numFaces, maps, numMaps, n, keep, kMapArrays);
}

BOOL Mesh::setNumMaps(int n, BOOL keep) {
    return ResizeMaps(maps, numMaps, n, keep, kMapArrays);
}

void Mesh::setMapSupport(int mp, BOOL support) {
    // Every map face on vertex 0.
    SetMapSupport(maps, numMaps, mp, support, kMapArrays, 1, numFaces, NewElements::Unset,
                  [](MeshMap& map) { FillNew(map.tf, 0, map.fnum); });
}

// Without keep, the channel's entries are the caller's to write: they are not cleared first.
BOOL Mesh::setNumMapVerts(int mp, int n, BOOL keep) {
    // A channel has to be turned on with setMapSupport before its arrays can be sized.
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
