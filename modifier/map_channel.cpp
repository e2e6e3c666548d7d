#include "modifier/map_channel.h"

#include <algorithm>
#include <atomic>

#include "core/face_chunks.h"

// Writing a frame's UVW lists into one map channel of the modified object. The lists come from
// the frame's picked mesh, an unwrapped copy of this object, so they are written only when the
// object's face structure agrees with them. The channel is sized first, on the calling thread;
// when the host cannot give it the sizes, nothing is written and the channel is left as it was.
// Then vertices and faces are written in chunks side by side, each record's index array
// released as soon as it is copied.

namespace {

// True when check(first, last) holds for every chunk of the records, looked at side by side;
// the chunks left stop once one fails.
template <class Check>
bool EveryChunk(const Tab<UVWFace>& faces, int threads, Check check) {
    std::atomic<bool> failed{false};
    ForEachChunk(faces.Count(), threads, [&](int first, int last) {
        if (!failed.load(std::memory_order_relaxed) && !check(first, last))
            failed.store(true, std::memory_order_relaxed);
    });
    return !failed.load();
}

// True when every record has at least `corners` corners: the branches read no further than a
// record's degree.
bool EveryFaceHas(const Tab<UVWFace>& faces, int corners, int threads) {
    const UVWFace* records = faces.Count() > 0 ? faces.Addr(0) : nullptr;
    return EveryChunk(faces, threads, [=](int first, int last) {
        for (int j = first; j < last; ++j)
            if (records[j].degree < corners) return false;
        return true;
    });
}

// Copies the UVWs into a channel's vertices, a chunk at a time.
template <class Vertex, class Store>
void WriteVertices(const Tab<Point3>& uvws, Vertex* verts, int threads, Store store) {
    const Point3* from = uvws.Count() > 0 ? uvws.Addr(0) : nullptr;
    ForEachChunk(uvws.Count(), threads, [&](int first, int last) {
        for (int i = first; i < last; ++i) store(verts[i], from[i]);
    });
}

// Turns the channel on and sizes it; false, leaving the mesh as it was, when the host cannot.
// A channel on already has one map face per face, so its faces need no new memory.
bool SizeMeshChannel(Mesh& mesh, int channel, int nv, int nf) {
    const int mapsBefore = mesh.getNumMaps();
    const bool wasOn = mesh.mapSupport(channel);
    mesh.setMapSupport(channel, TRUE);
    if (!mesh.mapSupport(channel)) return false;
    if (mesh.setNumMapFaces(channel, nf, FALSE) && mesh.setNumMapVerts(channel, nv, FALSE))
        return true;
    if (!wasOn) {
        mesh.setMapSupport(channel, FALSE);
        mesh.setNumMaps(mapsBefore, TRUE);
    }
    return false;
}

bool WriteMesh(Mesh& mesh, int channel, const Tab<Point3>& uvws, Tab<UVWFace>& faces, int threads) {
    const int nv = uvws.Count(), nf = faces.Count();
    if (!SizeMeshChannel(mesh, channel, nv, nf)) return false;
    WriteVertices(uvws, mesh.mapVerts(channel), threads,
                  [](UVVert& v, const Point3& uvw) { v = uvw; });
    TVFace* tvFaces = mesh.mapFaces(channel);
    UseAndReleaseFaces(faces, threads, [tvFaces](int j, const UVWFace& record) {
        for (int k = 0; k < 3; ++k) tvFaces[j].t[k] = static_cast<DWORD>(record.indices[k]);
    });
    return true;
}

// True when every polygon has its record's corner count; `largest` is then the largest.
bool CornersMatch(MNMesh& mesh, const Tab<UVWFace>& faces, int threads, int& largest) {
    const UVWFace* records = faces.Count() > 0 ? faces.Addr(0) : nullptr;
    const MNFace* polygons = mesh.F(0);
    std::atomic<int> most{0};
    const bool match = EveryChunk(faces, threads, [&](int first, int last) {
        int chunkMost = 0;
        for (int j = first; j < last; ++j) {
            if (records[j].degree != polygons[j].deg) return false;
            chunkMost = std::max(chunkMost, records[j].degree);
        }
        int seen = most.load(std::memory_order_relaxed);
        while (seen < chunkMost && !most.compare_exchange_weak(seen, chunkMost)) {
        }
        return true;
    });
    largest = most.load();
    return match;
}

// Sizes map `channel` of the polygon mesh for the lists, with room in each map face for its
// record's corners; false, leaving the mesh as it was, when the host cannot.
bool SizePolyMap(MNMesh& mesh, int channel, const Tab<UVWFace>& faces, int nv, int largest,
                 bool& inUse) {
    const int mapsBefore = mesh.MNum();
    if (channel < mapsBefore) {
        inUse = !mesh.M(channel)->GetFlag(MN_DEAD);
    } else {
        mesh.SetMapNum(channel + 1);
        if (mesh.MNum() <= channel) return false;
        inUse = false;
    }
    MNMap* map = mesh.M(channel);
    const int nf = faces.Count();
    const int facesBefore = map->FNum(), vertsBefore = map->VNum();
    // A map in use keeps its face count, but one short of faces grows: every record is written
    // into a face of its own, never past the map's end.
    bool sized = ((inUse && map->FNum() >= nf) || map->setNumFaces(nf)) && map->setNumVerts(nv);
    // Faces of up to four corners keep them inline; only larger ones need memory.
    for (int j = 0; sized && largest > 4 && j < nf; ++j)
        sized = map->F(j)->SetAlloc(faces[j].degree);
    if (sized) return true;
    // Shrinking back keeps the entries and needs no memory.
    map->setNumFaces(facesBefore);
    map->setNumVerts(vertsBefore);
    if (channel >= mapsBefore) mesh.SetMapNum(mapsBefore);
    return false;
}

bool WritePoly(MNMesh& mesh, int channel, const Tab<Point3>& uvws, Tab<UVWFace>& faces, int largest,
               int threads) {
    bool inUse;
    if (!SizePolyMap(mesh, channel, faces, uvws.Count(), largest, inUse)) return false;
    MNMap* map = mesh.M(channel);
    map->ClearFlag(MN_DEAD);
    WriteVertices(uvws, map->v, threads, [](UVVert& v, const Point3& uvw) { v = uvw; });
    MNMapFace* const mapFaces = map->F(0);
    UseAndReleaseFaces(faces, threads, [mapFaces](int j, const UVWFace& record) {
        MNMapFace& f = mapFaces[j];
        const int degree = record.degree;
        f.SetAlloc(degree);  // room made when the map was sized
        f.deg = degree;
        int* const to = f.tv;
        const int* const from = record.indices;
        for (int k = 0; k < degree; ++k) to[k] = from[k];
    });
    return true;
}

// Handles and interiors keep the texture vertices that turning the channel on gave them, but
// the channel now holds only the frame's vertices: one that would point past its end takes the
// texture vertex of the corner it belongs to instead (handle 2k and interior k go with corner
// k, handle 2k + 1 with the next corner).
void KeepHandlesInTheChannel(TVPatch& tp, int corners, int nv) {
    auto outside = [nv](int index) { return index < 0 || index >= nv; };
    for (int k = 0; k < 8; ++k) {
        const int owner = k < 2 * corners ? (k / 2 + k % 2) % corners : 0;
        if (outside(tp.handles[k])) tp.handles[k] = tp.tv[owner];
    }
    for (int k = 0; k < 4; ++k)
        if (outside(tp.interiors[k])) tp.interiors[k] = tp.tv[k < corners ? k : 0];
}

// Turns the channel on and sizes it; false, leaving the patch mesh as it was, when the host
// cannot.
bool SizePatchChannel(PatchMesh& patch, int channel, int nv) {
    const int mapsBefore = patch.getNumMaps();
    const bool wasOn = patch.getMapSupport(channel);
    patch.setMapSupport(channel, TRUE);
    if (!patch.getMapSupport(channel)) return false;
    if (patch.setNumMapVerts(channel, nv, TRUE)) return true;
    if (!wasOn) {
        patch.setMapSupport(channel, FALSE);
        patch.setNumMaps(mapsBefore, TRUE);
    }
    return false;
}

bool WritePatch(PatchMesh& patch, int channel, const Tab<Point3>& uvws, Tab<UVWFace>& faces,
                int threads) {
    const int nv = uvws.Count();
    if (!SizePatchChannel(patch, channel, nv)) return false;
    WriteVertices(uvws, patch.mapVerts(channel), threads,
                  [](PatchTVert& v, const Point3& uvw) { v.p = uvw; });
    TVPatch* tvPatches = patch.mapPatches(channel);
    const Patch* patches = patch.patches;
    UseAndReleaseFaces(faces, threads, [=](int j, const UVWFace& record) {
        TVPatch& tp = tvPatches[j];
        for (int k = 0; k < 4; ++k) tp.tv[k] = record.indices[k];
        KeepHandlesInTheChannel(tp, patches[j].NumCorners(), nv);
    });
    return true;
}

}  // namespace

ChannelWrite WriteMapChannel(Object& obj, int channel, const Tab<Point3>& uvws, Tab<UVWFace>& faces,
                             int threads) {
    const int nf = faces.Count();
    if (obj.IsSubClassOf(triObjectClassID)) {
        Mesh& mesh = static_cast<TriObject&>(obj).GetMesh();
        return nf == mesh.getNumFaces() && EveryFaceHas(faces, 3, threads) &&
                       WriteMesh(mesh, channel, uvws, faces, threads)
                   ? ChannelWrite::Written
                   : ChannelWrite::Unwritten;
    }
    if (obj.IsSubClassOf(polyObjectClassID)) {
        MNMesh& mesh = static_cast<PolyObject&>(obj).GetMesh();
        int largest = 0;
        if (nf != mesh.numf) return ChannelWrite::Unwritten;
        if (!CornersMatch(mesh, faces, threads, largest)) return ChannelWrite::CornersDiffer;
        return WritePoly(mesh, channel, uvws, faces, largest, threads) ? ChannelWrite::Written
                                                                       : ChannelWrite::Unwritten;
    }
    if (obj.IsSubClassOf(patchObjectClassID)) {
        PatchMesh& patch = static_cast<PatchObject&>(obj).patch;
        // A patch object that cannot take the mapping gets no validity, as one that does not fit.
        return nf == patch.getNumPatches() && EveryFaceHas(faces, 4, threads) &&
                       WritePatch(patch, channel, uvws, faces, threads)
                   ? ChannelWrite::Written
                   : ChannelWrite::Refused;
    }
    return ChannelWrite::Unwritten;
}
