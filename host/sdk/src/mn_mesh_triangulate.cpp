/*
 * Turns a polygon mesh into a triangle mesh by fanning each live polygon from its first corner,
 * then fans the matching map channels. Both passes visit the live faces in the same order, so a
 * triangle and its map face share an index. Vertices are all copied, dead ones too, so corner
 * indices need no renumbering.
 */
#include "hostsdk/mn_mesh.h"

namespace {

// A channel is carried over when it is in use and has a map face of the same degree for
// every live polygon.
bool MapFollowsFaces(const MNMap& map, const MNFace* faces, int numf) {
    // The counts must agree before the loop may index map.f by face.
    if (map.GetFlag(MN_DEAD) || map.numf != numf) return false;
    for (int i = 0; i < numf; ++i)
        if (!faces[i].GetFlag(MN_DEAD) && map.f[i].deg != faces[i].deg) return false;
    return true;
}

}  // namespace

void MNMesh::OutToTri(Mesh& out) const {
    int triangles = 0;
    // Must count just what the fan loop below writes: a polygon of degree n gives n - 2 triangles,
    // one below 3 none.
    for (int i = 0; i < numf; ++i)
        if (!f[i].GetFlag(MN_DEAD) && f[i].deg >= 3) triangles += f[i].deg - 2;

    out.FreeAll();
    if (!out.setNumVerts(numv) || !out.setNumFaces(triangles)) return;
    for (int i = 0; i < numv; ++i) out.verts[i] = v[i].p;

    int t = 0;
    for (int i = 0; i < numf; ++i) {
        const MNFace& face = f[i];
        if (face.GetFlag(MN_DEAD)) continue;
        const int last = face.deg - 2;
        for (int k = 1; k <= last; ++k, ++t) {
            Face& tri = out.faces[t];
            // A quad gives corners 0 1 2 with edges 0 and 1, then 0 2 3 with edges 2 and 3.
            tri.setVerts(face.vtx[0], face.vtx[k], face.vtx[k + 1]);
            // Only the polygon's own edges are visible; the fan's diagonals are not.
            tri.setEdgeVisFlags(k == 1 && face.EdgeVisible(0), face.EdgeVisible(k),
                                k == last && face.EdgeVisible(face.deg - 1));
            tri.setSmGroup(face.smGroup);
            tri.setMatID(face.material);
        }
    }

    for (int mp = 0; mp < numm; ++mp) {
        const MNMap& map = maps[mp];
        if (!MapFollowsFaces(map, f, numf)) continue;
        out.setMapSupport(mp, TRUE);
        if (!out.setNumMapVerts(mp, map.numv)) continue;
        UVVert* tv = out.mapVerts(mp);
        for (int i = 0; i < map.numv; ++i) tv[i] = map.v[i];
        TVFace* tf = out.mapFaces(mp);
        int mt = 0;
        for (int i = 0; i < numf; ++i) {
            if (f[i].GetFlag(MN_DEAD)) continue;
            const MNMapFace& mf = map.f[i];
            for (int k = 1; k <= mf.deg - 2; ++k, ++mt)
                tf[mt].setTVerts(mf.tv[0], mf.tv[k], mf.tv[k + 1]);
        }
    }
}
