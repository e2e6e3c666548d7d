#include "core/tavrin_object.h"
#include "modifier/tavrin_modifier.h"

// Writing a frame's UVW lists into one map channel of the modified object. The lists come from
// the frame's picked mesh, an unwrapped copy of this object, so they are written only when the
// object's face structure agrees with them.

namespace {

// True when every record has at least `corners` corners: the branches read no further than a
// record's degree.
bool EveryFaceHas(const Tab<UVWFace>& faces, int corners) {
    for (int j = 0; j < faces.Count(); ++j)
        if (faces[j].degree < corners) return false;
    return true;
}

void WriteMesh(Mesh& mesh, int channel, const Tab<Point3>& uvws, const Tab<UVWFace>& faces) {
    const int nv = uvws.Count(), nf = faces.Count();
    mesh.setMapSupport(channel, TRUE);
    mesh.setNumMapVerts(channel, nv, FALSE);
    mesh.setNumMapFaces(channel, nf, FALSE);
    UVVert* verts = mesh.mapVerts(channel);
    for (int i = 0; i < nv; ++i) verts[i] = uvws[i];
    TVFace* tvFaces = mesh.mapFaces(channel);
    for (int j = 0; j < nf; ++j)
        for (int k = 0; k < 3; ++k) tvFaces[j].t[k] = static_cast<DWORD>(faces[j].indices[k]);
}

// The first polygon whose corner count differs from its record, or -1.
int FirstCornerMismatch(MNMesh& mesh, const Tab<UVWFace>& faces) {
    for (int j = 0; j < faces.Count(); ++j)
        if (faces[j].degree != mesh.F(j)->deg) return j;
    return -1;
}

void WritePoly(MNMesh& mesh, int channel, const Tab<Point3>& uvws, const Tab<UVWFace>& faces) {
    const int nv = uvws.Count(), nf = faces.Count();
    bool inUse;
    if (channel < mesh.MNum()) {
        inUse = !mesh.M(channel)->GetFlag(MN_DEAD);
    } else {
        mesh.SetMapNum(channel + 1);
        inUse = false;
    }
    MNMap* map = mesh.M(channel);
    map->ClearFlag(MN_DEAD);
    // A map in use keeps its face count, but one short of faces grows: every record is written
    // into a face of its own, never past the map's end.
    if (!inUse || map->FNum() < nf) map->setNumFaces(nf);
    map->setNumVerts(nv);
    for (int i = 0; i < nv; ++i) map->v[i] = uvws[i];
    for (int j = 0; j < nf; ++j) {
        MNMapFace* f = map->F(j);
        f->SetAlloc(faces[j].degree);
        f->deg = faces[j].degree;
        for (int k = 0; k < faces[j].degree; ++k) f->tv[k] = faces[j].indices[k];
    }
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

void WritePatch(PatchMesh& patch, int channel, const Tab<Point3>& uvws, const Tab<UVWFace>& faces) {
    const int nv = uvws.Count(), nf = faces.Count();
    patch.setMapSupport(channel, TRUE);
    patch.setNumMapVerts(channel, nv, TRUE);
    PatchTVert* verts = patch.mapVerts(channel);
    for (int i = 0; i < nv; ++i) verts[i].p = uvws[i];
    TVPatch* tvPatches = patch.mapPatches(channel);
    for (int j = 0; j < nf; ++j) {
        TVPatch& tp = tvPatches[j];
        for (int k = 0; k < 4; ++k) tp.tv[k] = faces[j].indices[k];
        KeepHandlesInTheChannel(tp, patch.patches[j].NumCorners(), nv);
    }
}

}  // namespace

void TavrinModifier::ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) {
    Interval ignored = FOREVER;
    int type = 0, channel = 0;
    pblock->GetValue(uvw_type, 0, type, ignored);
    if (type == 0) pblock->GetValue(uvw_channel, 0, channel, ignored);
    INode* frameNode = nullptr;
    pblock->GetValue(uvw_frame, 0, frameNode, ignored);
    if (!frameNode) return;

    TavrinObject* frame = FrameOf(frameNode->EvalWorldState(t, TRUE).obj);
    if (!frame) return;  // as good as no frame picked
    const Matrix3 frameTM = frameNode->GetObjTMAfterWSM(t);
    Tab<Point3> uvws;
    Tab<UVWFace> faces;
    frame->GetUVWs(uvws, faces, frameTM, t);
    const int nf = faces.Count();

    Object* obj = os->obj;
    bool updateValidity = true;
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& mesh = static_cast<TriObject*>(obj)->GetMesh();
        if (nf == mesh.getNumFaces() && EveryFaceHas(faces, 3))
            WriteMesh(mesh, channel, uvws, faces);
    } else if (obj->IsSubClassOf(polyObjectClassID)) {
        MNMesh& mesh = static_cast<PolyObject*>(obj)->GetMesh();
        if (nf == mesh.numf) {
            if (FirstCornerMismatch(mesh, faces) >= 0) {
                MessageBoxA(GetCOREInterface()->GetMAXHWnd(), "Poly Objects Mismatch", "REMOVE",
                            MB_OK);
                updateValidity = false;
            } else {
                WritePoly(mesh, channel, uvws, faces);
            }
        }
    } else if (obj->IsSubClassOf(patchObjectClassID)) {
        PatchMesh& patch = static_cast<PatchObject*>(obj)->patch;
        if (nf == patch.getNumPatches() && EveryFaceHas(faces, 4))
            WritePatch(patch, channel, uvws, faces);
        else
            updateValidity = false;
    }

    if (updateValidity) {
        const Interval valid = LocalValidity(t) & obj->ChannelValidity(t, GEOM_CHAN_NUM) &
                               obj->ChannelValidity(t, TOPO_CHAN_NUM);
        obj->UpdateValidity(TEXMAP_CHAN_NUM, valid);
    }
    ReleaseUVWLists(uvws, faces);
}
