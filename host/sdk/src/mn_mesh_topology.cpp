#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host_array.h"
#include "hostsdk/mn_mesh.h"

void MNMesh::FillInMesh() {
    FreeHostArray(edges, nume);
    std::vector<MNEdge> found;
    // An edge is met once from each side; the second face to meet it is its f2.
    std::unordered_map<uint64_t, int> byEnds;
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        if (face.GetFlag(MN_DEAD) || face.deg < 2) continue;
        for (int c = 0; c < face.deg; ++c) {
            const int a = face.vtx[c], b = face.vtx[(c + 1) % face.deg];
            const uint32_t lo = static_cast<uint32_t>(a < b ? a : b);
            const uint32_t hi = static_cast<uint32_t>(a < b ? b : a);
            const auto inserted = byEnds.emplace((uint64_t(hi) << 32) | lo, int(found.size()));
            if (inserted.second) {
                MNEdge e;
                e.v1 = a;
                e.v2 = b;
                e.f1 = fi;
                found.push_back(e);
            } else if (found[inserted.first->second].f2 < 0) {
                found[inserted.first->second].f2 = fi;
            }
        }
    }
    if (!ResizeHostArray(edges, nume, static_cast<int>(found.size()), false)) return;
    for (int i = 0; i < nume; ++i) edges[i] = found[i];
    flags |= MN_MESH_FILLED_IN;
}

bool MNMesh::CollapseDeadStructs() {
    std::vector<int> newVert(static_cast<size_t>(numv), -1);
    int liveVerts = 0;
    for (int i = 0; i < numv; ++i)
        if (!v[i].GetFlag(MN_DEAD)) newVert[i] = liveVerts++;

    std::vector<bool> keepFace(static_cast<size_t>(numf), false);
    int liveFaces = 0;
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        bool keep = !face.GetFlag(MN_DEAD);
        for (int c = 0; keep && c < face.deg; ++c)
            keep = face.vtx[c] >= 0 && face.vtx[c] < numv && newVert[face.vtx[c]] >= 0;
        keepFace[fi] = keep;
        liveFaces += keep;
    }
    if (liveVerts == numv && liveFaces == numf) return false;

    for (int i = 0; i < numv; ++i)
        if (newVert[i] >= 0) v[newVert[i]] = v[i];
    // Faces and the map faces that go with them move down together.
    int to = 0;
    for (int fi = 0; fi < numf; ++fi) {
        if (!keepFace[fi]) continue;
        MNFace& face = f[fi];
        for (int c = 0; c < face.deg; ++c) face.vtx[c] = newVert[face.vtx[c]];
        if (to != fi) f[to] = face;
        for (int mp = 0; mp < numm; ++mp) {
            MNMap& map = maps[mp];
            if (!map.GetFlag(MN_DEAD) && map.numf == numf && to != fi) map.f[to] = map.f[fi];
        }
        ++to;
    }
    for (int mp = 0; mp < numm; ++mp)
        if (!maps[mp].GetFlag(MN_DEAD) && maps[mp].numf == numf) maps[mp].setNumFaces(liveFaces);
    setNumVerts(liveVerts);
    setNumFaces(liveFaces);
    InvalidateTopoCache(true);
    return true;
}

void MNMesh::PrepForPipeline() {
    CollapseDeadStructs();
    if (!GetFlag(MN_MESH_FILLED_IN)) FillInMesh();
}
