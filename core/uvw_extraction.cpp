#include <cmath>

#include "frame/tavrin_object.h"

namespace {

// The picked mesh node's evaluated object when it is a geometric object, else null. The node
// owns it.
Object* EvaluatedSource(INode* node, TimeValue t) {
    if (!node || !node->GetObjectRef()) return nullptr;
    const ObjectState& os = node->EvalWorldState(t, TRUE);
    if (!os.obj || os.obj->SuperClassID() != GEOMOBJECT_CLASS_ID) return nullptr;
    return os.obj;
}

// The triangle mesh form of obj: obj itself when it is a triangle mesh object, else a new
// object converted from it (newObject set), or null.
TriObject* TriangleForm(Object* obj, TimeValue t, bool& newObject) {
    newObject = false;
    if (obj->IsSubClassOf(triObjectClassID)) return static_cast<TriObject*>(obj);
    if (!obj->CanConvertToType(triObjectClassID)) return nullptr;
    Object* converted = obj->ConvertToType(t, triObjectClassID);
    if (!converted) return nullptr;
    newObject = converted != obj;
    if (converted->IsSubClassOf(triObjectClassID)) return static_cast<TriObject*>(converted);
    if (newObject) converted->DeleteThis();
    newObject = false;
    return nullptr;
}

// A size at most this far from 0 does not divide: its quotient term is 0. For the height that
// is the rule; for a width or length it keeps U or V finite (0.5) where a division by 0 would
// not be.
constexpr float kMinSize = 0.0001f;

float Quotient(float q, float size) {
    return std::fabs(size) > kMinSize ? q / size : 0.0f;
}

// Carries positions of the evaluated object into the frame's space and its size.
class FrameSpace {
public:
    FrameSpace(const Matrix3& objectTM, const Matrix3& frameTM, float width, float length,
               float height)
        : objectTM(objectTM),
          frameInverse(Inverse(frameTM)),
          width(width),
          length(length),
          height(height) {}

    // The UVWs of n positions that lie stride bytes apart. One loop over them all lets the
    // arithmetic stay in registers instead of a call for every vertex.
    void UVWs(const void* first, size_t stride, int n, Point3* out) const {
        const char* at = static_cast<const char*>(first);
        for (int i = 0; i < n; ++i, at += stride) {
            // Through world space, in two products: a combined matrix would round differently.
            const Point3 q = (*reinterpret_cast<const Point3*>(at) * objectTM) * frameInverse;
            out[i] = Point3(Quotient(q.x, width) + 0.5f, Quotient(q.y, length) + 0.5f,
                            Quotient(q.z, height));
        }
    }

private:
    Matrix3 objectTM, frameInverse;
    float width, length, height;
};

// Fills both lists from a source of nv vertices, stride bytes apart from first, and nf faces;
// face(j, record, indices) gives face j's degree and material id in record and, once its
// index array is allocated, its corners. On a failed allocation both lists end empty.
// When every face has the same degree (always for triangles and patches, usually for polygons)
// the records' arrays come from the host heap in one call.
template <class DescribeFace, class CopyCorners>
void FillLists(Tab<Point3>& uvws, Tab<UVWFace>& faces, const FrameSpace& space, int nv, int nf,
               int uniformDegree, const void* first, size_t stride, DescribeFace describe,
               CopyCorners corners) {
    if (uvws.SetCount(nv) < 0 || faces.SetCount(nf) < 0) {
        ReleaseUVWLists(uvws, faces);
        return;
    }
    if (nv > 0) space.UVWs(first, stride, nv, uvws.Addr(0));
    const bool together =
        uniformDegree > 0 && nf > 0 &&
        HostMallocEach(sizeof(int) * static_cast<size_t>(uniformDegree), static_cast<size_t>(nf),
                       &faces[0].indices, sizeof(UVWFace));
    for (int j = 0; j < nf; ++j) {
        UVWFace& record = faces[j];
        describe(j, record);
        if (!together) record.indices = AllocUVWIndices(record.degree);
        if (!record.indices && record.degree > 0) {
            // Only the records before this one hold arrays.
            faces.SetCount(j, FALSE);
            ReleaseUVWLists(uvws, faces);
            return;
        }
        corners(j, record.indices);
    }
}

// The degree every polygon has, or 0 when they differ.
int UniformDegree(const MNMesh& mm) {
    if (mm.numf == 0) return 0;
    const int degree = mm.f[0].deg;
    for (int j = 1; j < mm.numf; ++j)
        if (mm.f[j].deg != degree) return 0;
    return degree;
}

void FillFromPoly(MNMesh& mm, const FrameSpace& space, Tab<Point3>& uvws, Tab<UVWFace>& faces) {
    FillLists(
        uvws, faces, space, mm.numv, mm.numf, UniformDegree(mm), mm.v ? &mm.v->p : nullptr,
        sizeof(MNVert),
        [&](int j, UVWFace& r) {
            r.degree = mm.F(j)->deg;
            r.matID = mm.F(j)->material;
        },
        [&](int j, int* out) {
            const MNFace& f = *mm.F(j);
            for (int c = 0; c < f.deg; ++c) out[c] = f.vtx[c];
        });
}

// Every patch gives four corners: a triangular one gives whatever its fourth slot holds.
void FillFromPatch(PatchMesh& pm, const FrameSpace& space, Tab<Point3>& uvws, Tab<UVWFace>& faces) {
    FillLists(
        uvws, faces, space, pm.numVerts, pm.numPatches, 4, pm.verts ? &pm.verts->p : nullptr,
        sizeof(PatchVert),
        [&](int j, UVWFace& r) {
            r.degree = 4;
            r.matID = pm.patches[j].getMatID();
        },
        [&](int j, int* out) {
            for (int c = 0; c < 4; ++c) out[c] = pm.patches[j].v[c];
        });
}

void FillFromTri(Mesh& mesh, const FrameSpace& space, Tab<Point3>& uvws, Tab<UVWFace>& faces) {
    FillLists(
        uvws, faces, space, mesh.numVerts, mesh.numFaces, 3, mesh.verts, sizeof(Point3),
        [&](int j, UVWFace& r) {
            r.degree = 3;
            r.matID = mesh.faces[j].getMatID();
        },
        [&](int j, int* out) {
            for (int c = 0; c < 3; ++c) out[c] = static_cast<int>(mesh.faces[j].v[c]);
        });
}

}  // namespace

void TavrinObject::GetMatIDs(Tab<int>& matIDs, TimeValue t) {
    Object* source = EvaluatedSource(uvwMeshNode, t);
    if (!source) return;
    bool newObject = false;
    TriObject* tri = TriangleForm(source, t, newObject);
    if (!tri) return;
    const Mesh& mesh = tri->mesh;
    if (matIDs.SetCount(mesh.numFaces) >= 0)
        for (int j = 0; j < mesh.numFaces; ++j) matIDs[j] = mesh.faces[j].getMatID();
    if (newObject) tri->DeleteThis();
}

void TavrinObject::GetUVWs(Tab<Point3>& uvws, Tab<UVWFace>& faces, Matrix3 frameTM, TimeValue t) {
    Object* source = EvaluatedSource(uvwMeshNode, t);
    if (!source) return;
    const FrameSpace space(uvwMeshNode->GetObjTMAfterWSM(t), frameTM, GetWidth(t), GetLength(t),
                           GetHeight(t));

    if (source->IsSubClassOf(polyObjectClassID)) {
        FillFromPoly(static_cast<PolyObject*>(source)->mm, space, uvws, faces);
    } else if (source->IsSubClassOf(patchObjectClassID)) {
        FillFromPatch(static_cast<PatchObject*>(source)->patch, space, uvws, faces);
    } else {
        bool newObject = false;
        TriObject* tri = TriangleForm(source, t, newObject);
        if (!tri) return;
        FillFromTri(tri->mesh, space, uvws, faces);
        if (newObject) tri->DeleteThis();
    }
}
