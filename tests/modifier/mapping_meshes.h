#pragma once

#include <vector>

#include "core/host.h"
#include "tests/support/mesh_builders.h"

// Meshes of known vertices and corners for mapping: picked meshes inside the frame and
// objects to map.

using Corners = std::vector<int>;

// Patches of three or four corners. Each patch takes the next free vectors for its handles and
// interiors. fourthSlot, when given, is what a triangular patch keeps in its unused fourth corner.
inline PatchObject* NewPatchMesh(const std::vector<Point3>& verts,
                                 const std::vector<Corners>& patches, int fourthSlot = 0) {
    PatchObject* object = new PatchObject;
    PatchMesh& pm = object->patch;
    int vecs = 0;
    for (const Corners& c : patches) vecs += c.size() == 4 ? 12 : 9;
    pm.setNumVerts(static_cast<int>(verts.size()));
    pm.setNumVecs(vecs);
    pm.setNumPatches(static_cast<int>(patches.size()));
    for (size_t i = 0; i < verts.size(); ++i) pm.setVert(static_cast<int>(i), verts[i]);
    for (int i = 0; i < vecs; ++i) pm.setVec(i, Point3(0.01f * i, 0, 0));
    int v = 0;
    for (size_t j = 0; j < patches.size(); ++j) {
        const Corners& c = patches[j];
        Patch& p = pm.patches[j];
        if (c.size() == 4) {
            p.setQuad(c[0], c[1], c[2], c[3], v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7,
                      v + 8, v + 9, v + 10, v + 11);
            v += 12;
        } else {
            p.v[3] = fourthSlot;
            p.setTri(c[0], c[1], c[2], v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8);
            v += 9;
        }
    }
    return object;
}

// A picked mesh lies inside the frame: with the frame at the origin and 1 x 1 x 1 in size, a
// vertex (x, y, z) maps to (x + 0.5, y + 0.5, z).
inline const std::vector<Point3>& PickedPositions() {
    static const std::vector<Point3> positions = {
        {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},  {0.5f, 0.5f, 0.25f},
        {-0.5f, 0.5f, 0.5f},  {0.0f, 0.0f, -0.25f}, {0.25f, -0.25f, 1.0f},
    };
    return positions;
}

inline std::vector<Point3> UnitFrameUVWs(const std::vector<Point3>& positions) {
    std::vector<Point3> uvws;
    for (const Point3& p : positions) uvws.push_back(Point3(p.x + 0.5f, p.y + 0.5f, p.z));
    return uvws;
}

// Positions of a mapped object: anything but the picked mesh's.
inline std::vector<Point3> TargetPositions(int n) {
    std::vector<Point3> positions;
    for (int i = 0; i < n; ++i) positions.push_back(Point3(10.0f + i, 20.0f - i, 3.0f * i));
    return positions;
}
