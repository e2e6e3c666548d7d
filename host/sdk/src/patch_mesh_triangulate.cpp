/*
 * Turns a patch mesh into a triangle mesh by joining the patch corners with flat triangles;
 * handles and interior vectors play no part, so curvature is lost. The triangles are counted first
 * to size the output, then filled in patch order, and the mapping follows the same order so that
 * map face t belongs to face t.
 */
#include "hostsdk/patch_mesh.h"

namespace {

// Triangle k of a patch: the corners (0, 1, 2) or, for the second of a quadrilateral, (0, 2, 3).
void CornersOf(const int* corners, int k, int out[3]) {
    // For corners (7, 8, 9, 10), k = 1 gives (7, 9, 10).
    out[0] = corners[0];
    out[1] = corners[k + 1];
    out[2] = corners[k + 2];
}

int TrianglesOf(const Patch& patch) {
    return patch.type == PATCH_QUAD ? 2 : 1;
}

}  // namespace

void PatchMesh::OutToTri(Mesh& out) const {
    int triangles = 0;
    for (int j = 0; j < numPatches; ++j) triangles += TrianglesOf(patches[j]);

    out.FreeAll();
    if (!out.setNumVerts(numVerts) || !out.setNumFaces(triangles)) return;
    for (int i = 0; i < numVerts; ++i) out.verts[i] = verts[i].p;

    int t = 0;
    for (int j = 0; j < numPatches; ++j) {
        const Patch& patch = patches[j];
        const int n = TrianglesOf(patch);
        // A quadrilateral gets the flags (1, 1, 0) and then (0, 1, 1), hiding the shared edge on
        // both sides; a lone triangle shows all three.
        for (int k = 0; k < n; ++k, ++t) {
            int c[3];
            CornersOf(patch.v, k, c);
            Face& tri = out.faces[t];
            tri.setVerts(c[0], c[1], c[2]);
            // The diagonal of a quadrilateral is no edge of the patch.
            tri.setEdgeVisFlags(k == 0, 1, k == n - 1);
            tri.setSmGroup(patch.smGroup);
            tri.setMatID(patch.getMatID());
        }
    }

    for (int mp = 0; mp < numMaps; ++mp) {
        const PatchMap& map = maps[mp];
        if (!map.supported) continue;
        out.setMapSupport(mp, TRUE);
        if (!out.setNumMapVerts(mp, map.numTVerts)) continue;
        UVVert* tv = out.mapVerts(mp);
        for (int i = 0; i < map.numTVerts; ++i) tv[i] = map.tv[i].p;
        TVFace* tf = out.mapFaces(mp);
        int mt = 0;
        for (int j = 0; j < numPatches; ++j) {
            // The patch's type decides the split here too, as with the geometry, so both meshes
            // stay aligned.
            const int n = TrianglesOf(patches[j]);
            for (int k = 0; k < n; ++k, ++mt) {
                int c[3];
                CornersOf(map.tvp[j].tv, k, c);
                tf[mt].setTVerts(c[0], c[1], c[2]);
            }
        }
    }
}
