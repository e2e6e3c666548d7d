#include "frame/uvw_extraction.h"

#include <emmintrin.h>

#include <atomic>
#include <cmath>

#include "core/face_chunks.h"
#include "core/threads_setting.h"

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

bool Divides(float size) {
    return std::fabs(size) > kMinSize;
}

// The four lanes x, y, z, 0 of a point.
__m128 Lanes(const Point3& p) {
    return _mm_setr_ps(p.x, p.y, p.z, 0.0f);
}

// The rows of a matrix, as lanes.
struct MatrixLanes {
    __m128 row[4];
    explicit MatrixLanes(const Matrix3& m)
        : row{Lanes(m[0]), Lanes(m[1]), Lanes(m[2]), Lanes(m[3])} {}

    // The point (x, y, z in every lane of each) times the matrix: lane by lane the host's own
    // product, x * m0 + y * m1 + z * m2 + m3 summed in that order, so rounded alike.
    __m128 Times(__m128 x, __m128 y, __m128 z) const {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, row[0]), _mm_mul_ps(y, row[1])),
                                     _mm_mul_ps(z, row[2])),
                          row[3]);
    }
};

template <int lane>
__m128 Broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

// Carries positions of the evaluated object into the frame's space and its size.
class FrameSpace {
public:
    FrameSpace(const Matrix3& objectTM, const Matrix3& frameTM, float width, float length,
               float height)
        : objectTM(objectTM),
          frameInverse(Inverse(frameTM)),
          divisor(_mm_setr_ps(Divides(width) ? width : 1.0f, Divides(length) ? length : 1.0f,
                              Divides(height) ? height : 1.0f, 1.0f)),
          divides(_mm_castsi128_ps(_mm_setr_epi32(Divides(width) ? -1 : 0, Divides(length) ? -1 : 0,
                                                  Divides(height) ? -1 : 0, 0))),
          // W is the quotient alone: adding -0 leaves every value, -0 included, as it is.
          offset(_mm_setr_ps(0.5f, 0.5f, -0.0f, 0.0f)) {}

    // The UVWs of n positions that lie stride bytes apart: U = x / width + 0.5,
    // V = y / length + 0.5, W = z / height, of the position through world space into the
    // frame's (in two products: a combined matrix would round differently). The three lanes
    // go together, each with the same operations a point at a time would take.
    void UVWs(const void* first, size_t stride, int n, Point3* out) const {
        const char* at = static_cast<const char*>(first);
        for (int i = 0; i < n; ++i, at += stride) {
            const Point3& p = *reinterpret_cast<const Point3*>(at);
            const __m128 world =
                objectTM.Times(_mm_set1_ps(p.x), _mm_set1_ps(p.y), _mm_set1_ps(p.z));
            const __m128 q =
                frameInverse.Times(Broadcast<0>(world), Broadcast<1>(world), Broadcast<2>(world));
            const __m128 uvw = _mm_add_ps(_mm_and_ps(_mm_div_ps(q, divisor), divides), offset);
            _mm_storel_pi(reinterpret_cast<__m64*>(&out[i].x), uvw);
            _mm_store_ss(&out[i].z, _mm_movehl_ps(uvw, uvw));
        }
    }

private:
    MatrixLanes objectTM, frameInverse;
    __m128 divisor, divides, offset;
};

// Fills both lists from a source of nv vertices, stride bytes apart from first, and nf faces;
// describe(j, record) gives face j's degree and material id, and corners(j, indices) its
// corners once its index array is allocated. Vertices and faces are filled in chunks side by
// side. When the heap cannot hold the lists, both end empty.
template <class DescribeFace, class CopyCorners>
UVWExtraction FillLists(Tab<Point3>& uvws, Tab<UVWFace>& faces, const FrameSpace& space, int nv,
                        int nf, const void* first, size_t stride, DescribeFace describe,
                        CopyCorners corners) {
    if (uvws.SetCount(nv) < 0 || faces.SetCount(nf) < 0) {
        ReleaseFaceArrays(faces);
        uvws.Init();
        return UVWExtraction::OutOfMemory;
    }
    const int threads = WorkerThreadsFor(nv > nf ? nv : nf);
    const char* positions = static_cast<const char*>(first);
    Point3* out = uvws.Addr(0);
    ForEachChunk(nv, threads, [&](int begin, int end) {
        space.UVWs(positions + stride * static_cast<size_t>(begin), stride, end - begin,
                   out + begin);
    });
    UVWFace* records = faces.Addr(0);
    std::atomic<bool> outOfMemory{false};
    ForEachChunk(nf, threads, [&](int begin, int end) {
        // Copies of the chunk's own: what the closure holds is read again after every
        // allocation, which the compiler cannot see into.
        UVWFace* const at = records;
        const DescribeFace describeFace = describe;
        const CopyCorners copyCorners = corners;
        int j = begin;
        for (; j < end && !outOfMemory.load(std::memory_order_relaxed); ++j) {
            UVWFace& record = at[j];
            describeFace(j, record);
            record.indices = AllocUVWIndices(record.degree);
            if (!record.indices && record.degree > 0) {
                outOfMemory.store(true, std::memory_order_relaxed);
                break;
            }
            copyCorners(j, record.indices);
        }
        // Records not filled hold no array, so that the release frees each array once.
        for (; j < end; ++j) at[j].indices = nullptr;
    });
    if (!outOfMemory.load()) return UVWExtraction::Filled;
    // The caller's lists go back as they came, empty.
    ReleaseFaceArrays(faces);
    uvws.Init();
    return UVWExtraction::OutOfMemory;
}

UVWExtraction FillFromPoly(MNMesh& mm, const FrameSpace& space, Tab<Point3>& uvws,
                           Tab<UVWFace>& faces) {
    const MNFace* const polygons = mm.f;
    return FillLists(
        uvws, faces, space, mm.numv, mm.numf, mm.v ? &mm.v->p : nullptr, sizeof(MNVert),
        [polygons](int j, UVWFace& r) {
            r.degree = polygons[j].deg;
            r.matID = polygons[j].material;
        },
        [polygons](int j, int* out) {
            const MNFace& f = polygons[j];
            const int* from = f.vtx;
            for (int c = 0, n = f.deg; c < n; ++c) out[c] = from[c];
        });
}

// Every patch gives four corners: a triangular one gives whatever its fourth slot holds.
UVWExtraction FillFromPatch(PatchMesh& pm, const FrameSpace& space, Tab<Point3>& uvws,
                            Tab<UVWFace>& faces) {
    const Patch* const patches = pm.patches;
    return FillLists(
        uvws, faces, space, pm.numVerts, pm.numPatches, pm.verts ? &pm.verts->p : nullptr,
        sizeof(PatchVert),
        [patches](int j, UVWFace& r) {
            r.degree = 4;
            r.matID = patches[j].getMatID();
        },
        [patches](int j, int* out) {
            for (int c = 0; c < 4; ++c) out[c] = patches[j].v[c];
        });
}

UVWExtraction FillFromTri(Mesh& mesh, const FrameSpace& space, Tab<Point3>& uvws,
                          Tab<UVWFace>& faces) {
    const Face* const triangles = mesh.faces;
    return FillLists(
        uvws, faces, space, mesh.numVerts, mesh.numFaces, mesh.verts, sizeof(Point3),
        [triangles](int j, UVWFace& r) {
            r.degree = 3;
            r.matID = triangles[j].getMatID();
        },
        [triangles](int j, int* out) {
            for (int c = 0; c < 3; ++c) out[c] = static_cast<int>(triangles[j].v[c]);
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

UVWExtraction ExtractUVWs(TavrinObject& frame, Tab<Point3>& uvws, Tab<UVWFace>& faces,
                          const Matrix3& frameTM, TimeValue t) {
    INode* picked = frame.UVWMeshNode();
    Object* source = EvaluatedSource(picked, t);
    if (!source) return UVWExtraction::NoSource;
    const FrameSpace space(picked->GetObjTMAfterWSM(t), frameTM, frame.GetWidth(t),
                           frame.GetLength(t), frame.GetHeight(t));

    if (source->IsSubClassOf(polyObjectClassID))
        return FillFromPoly(static_cast<PolyObject*>(source)->mm, space, uvws, faces);
    if (source->IsSubClassOf(patchObjectClassID))
        return FillFromPatch(static_cast<PatchObject*>(source)->patch, space, uvws, faces);
    bool newObject = false;
    TriObject* tri = TriangleForm(source, t, newObject);
    if (!tri) return UVWExtraction::NoSource;
    const UVWExtraction filled = FillFromTri(tri->mesh, space, uvws, faces);
    if (newObject) tri->DeleteThis();
    return filled;
}

void TavrinObject::GetUVWs(Tab<Point3>& uvws, Tab<UVWFace>& faces, Matrix3 frameTM, TimeValue t) {
    ExtractUVWs(*this, uvws, faces, frameTM, t);
}
