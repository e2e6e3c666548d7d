#pragma once

#include "core/host.h"

// The meshes the benchmarks map: cols x rows cells over (cols + 1) x (rows + 1) vertices on the
// unit square around the origin, as quads or as two triangles a cell, with material ids
// cycling over eight.

inline Point3 GridVertex(int cols, int rows, int i) {
    const int row = cols + 1;
    return Point3(float(i % row) / cols - 0.5f, float(i / row) / rows - 0.5f, 0.0f);
}

// The corners of cell j, counterclockwise from its lower left.
inline void CellCorners(int cols, int j, int corners[4]) {
    const int row = cols + 1;
    const int v = (j / cols) * row + j % cols;
    corners[0] = v;
    corners[1] = v + 1;
    corners[2] = v + row + 1;
    corners[3] = v + row;
}

inline PolyObject* QuadGrid(int cols, int rows) {
    PolyObject* obj = CreateEditablePolyObject();
    MNMesh& mm = obj->mm;
    mm.setNumVerts((cols + 1) * (rows + 1));
    for (int i = 0; i < mm.numv; ++i) mm.P(i) = GridVertex(cols, rows, i);
    mm.setNumFaces(cols * rows);
    int corners[4];
    for (int j = 0; j < mm.numf; ++j) {
        CellCorners(cols, j, corners);
        mm.F(j)->MakePoly(4, corners);
        mm.F(j)->material = static_cast<MtlID>(j % cols & 7);
    }
    return obj;
}

inline TriObject* TriangleGrid(int cols, int rows) {
    TriObject* obj = CreateNewTriObject();
    Mesh& mesh = obj->mesh;
    mesh.setNumVerts((cols + 1) * (rows + 1));
    for (int i = 0; i < mesh.numVerts; ++i) mesh.setVert(i, GridVertex(cols, rows, i));
    mesh.setNumFaces(2 * cols * rows);
    int c[4];
    for (int cell = 0; cell < cols * rows; ++cell) {
        CellCorners(cols, cell, c);
        Face* pair = mesh.faces + 2 * cell;
        pair[0].setVerts(c[0], c[1], c[2]);
        pair[1].setVerts(c[0], c[2], c[3]);
        pair[0].setMatID(static_cast<MtlID>(cell % cols & 7));
        pair[1].setMatID(static_cast<MtlID>(cell % cols & 7));
    }
    return obj;
}
