#include <cstdint>
#include <vector>

#include "host_array.h"
#include "hostsdk/mn_mesh.h"

void MNMesh::FillInMesh() {
    FreeHostArray(edges, nume);
    flags |= MN_MESH_FILLED_IN;
    edgesPending = true;
}

// Edges are numbered in the order faces first meet them. The corners are bucketed by the lower
// vertex of their edge (linear in the corner count, no hashing): within a bucket, in face order,
// the first corner with a given upper vertex stands for its edge.
void MNMesh::BuildEdges() const {
    edgesPending = false;
    auto usable = [this](const MNFace& face) { return !face.GetFlag(MN_DEAD) && face.deg >= 2; };
    auto valid = [this](int a, int b) { return a >= 0 && a < numv && b >= 0 && b < numv; };

    std::vector<int> bucketStart(static_cast<size_t>(numv) + 1, 0);
    size_t corners = 0;
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        if (!usable(face)) continue;
        for (int c = 0; c < face.deg; ++c, ++corners) {
            const int a = face.vtx[c], b = face.vtx[(c + 1) % face.deg];
            if (valid(a, b)) ++bucketStart[static_cast<size_t>(a < b ? a : b) + 1];
        }
    }
    for (int i = 0; i < numv; ++i) bucketStart[i + 1] += bucketStart[i];

    // For each corner, its place in its bucket (or -1), and for each bucket place, the upper
    // vertex and the place of the first corner met with that edge.
    std::vector<int> placeOf(corners, -1);
    std::vector<int> upper(static_cast<size_t>(bucketStart[numv]));
    std::vector<int> firstPlace(upper.size());
    std::vector<int> fill(bucketStart.begin(), bucketStart.end() - 1);
    corners = 0;
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        if (!usable(face)) continue;
        for (int c = 0; c < face.deg; ++c, ++corners) {
            const int a = face.vtx[c], b = face.vtx[(c + 1) % face.deg];
            if (!valid(a, b)) continue;
            const int lo = a < b ? a : b, hi = a < b ? b : a;
            const int place = fill[lo]++;
            upper[place] = hi;
            firstPlace[place] = place;
            for (int q = bucketStart[lo]; q < place; ++q) {
                if (upper[q] == hi) {
                    firstPlace[place] = firstPlace[q];
                    break;
                }
            }
            placeOf[corners] = place;
        }
    }

    std::vector<int> edgeAt(upper.size(), -1);
    std::vector<MNEdge> found;
    corners = 0;
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        if (!usable(face)) continue;
        for (int c = 0; c < face.deg; ++c, ++corners) {
            const int place = placeOf[corners];
            if (place < 0) continue;
            int& edge = edgeAt[firstPlace[place]];
            if (edge < 0) {
                edge = static_cast<int>(found.size());
                MNEdge e;
                e.v1 = face.vtx[c];
                e.v2 = face.vtx[(c + 1) % face.deg];
                e.f1 = fi;
                found.push_back(e);
            } else if (found[edge].f2 < 0) {
                found[edge].f2 = fi;
            }
        }
    }
    // A list the heap cannot hold leaves the mesh without one, as it says.
    if (!ResizeHostArray(edges, nume, static_cast<int>(found.size()), false)) {
        flags &= ~MN_MESH_FILLED_IN;
        return;
    }
    for (int i = 0; i < nume; ++i) edges[i] = found[i];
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
