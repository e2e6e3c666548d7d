#pragma once

#include <array>
#include <vector>

#include "core/host.h"

// Host objects built from literal vertices and faces, as a modeller would leave them.

inline PolyObject* NewPolyObject(const std::vector<Point3>& verts,
                                 const std::vector<std::vector<int>>& faces,
                                 const std::vector<MtlID>& materials = {}) {
    PolyObject* obj = CreateEditablePolyObject();
    MNMesh& mm = obj->mm;
    mm.setNumVerts(static_cast<int>(verts.size()));
    for (int i = 0; i < mm.numv; ++i) mm.P(i) = verts[i];
    mm.setNumFaces(static_cast<int>(faces.size()));
    for (int j = 0; j < mm.numf; ++j) {
        mm.F(j)->MakePoly(static_cast<int>(faces[j].size()), faces[j].data());
        if (!materials.empty()) mm.F(j)->material = materials[j];
    }
    return obj;
}

inline TriObject* NewTriObject(const std::vector<Point3>& verts,
                               const std::vector<std::array<int, 3>>& faces,
                               const std::vector<MtlID>& materials = {}) {
    TriObject* obj = CreateNewTriObject();
    Mesh& mesh = obj->mesh;
    mesh.setNumVerts(static_cast<int>(verts.size()));
    for (int i = 0; i < mesh.numVerts; ++i) mesh.setVert(i, verts[i]);
    mesh.setNumFaces(static_cast<int>(faces.size()));
    for (int j = 0; j < mesh.numFaces; ++j) {
        mesh.faces[j].setVerts(faces[j][0], faces[j][1], faces[j][2]);
        mesh.faces[j].setEdgeVisFlags(1, 1, 1);
        if (!materials.empty()) mesh.faces[j].setMatID(materials[j]);
    }
    return obj;
}

// A patch object of one quadrilateral patch (corners 0 to 3) and one triangular patch
// (corners 1, 4, 2) over five vertices; every patch has its own handles and interiors. The
// triangular patch was a quadrilateral with fourth corner 3 before it was made triangular, so
// its fourth slot still holds 3.
inline PatchObject* NewQuadAndTriPatchObject(MtlID quadMaterial, MtlID triMaterial) {
    PatchObject* obj = new PatchObject;
    PatchMesh& pm = obj->patch;
    pm.setNumVerts(5);
    const Point3 corners[5] = {Point3(0, 0, 0), Point3(2, 0, 0), Point3(2, 2, 0), Point3(0, 2, 0),
                               Point3(4, 1, 1)};
    for (int i = 0; i < 5; ++i) pm.setVert(i, corners[i]);
    pm.setNumVecs(21);
    for (int i = 0; i < 21; ++i) pm.setVec(i, Point3(100.0f + i, 0, 0));
    pm.setNumPatches(2);
    pm.patches[0].setQuad(0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    pm.patches[0].setMatID(quadMaterial);
    pm.patches[1].setQuad(1, 4, 2, 3, 12, 13, 14, 15, 16, 17, 18, 19, 20, 20, 20, 20);
    pm.patches[1].setTri(1, 4, 2, 12, 13, 14, 15, 16, 17, 18, 19, 20);
    pm.patches[1].setMatID(triMaterial);
    return obj;
}
