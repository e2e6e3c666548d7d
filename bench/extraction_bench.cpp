#include <benchmark/benchmark.h>

#include "core/tavrin_object.h"
#include "host/testkit/plugins.h"

namespace {

constexpr int kSide = 1000;  // cells per side: 1,000,000 quads or 2,000,000 triangles

float Coord(int i) {
    return static_cast<float>(i) * 0.01f - 5.0f;
}

PolyObject* QuadGrid() {
    PolyObject* obj = CreateEditablePolyObject();
    MNMesh& mm = obj->mm;
    const int row = kSide + 1;
    mm.setNumVerts(row * row);
    for (int y = 0; y < row; ++y)
        for (int x = 0; x < row; ++x) mm.P(y * row + x) = Point3(Coord(x), Coord(y), 0.25f);
    mm.setNumFaces(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int a = y * row + x;
            const int quad[4] = {a, a + 1, a + row + 1, a + row};
            MNFace* f = mm.F(y * kSide + x);
            f->MakePoly(4, quad);
            f->material = static_cast<MtlID>(x & 7);
        }
    return obj;
}

TriObject* TriangleGrid() {
    TriObject* obj = CreateNewTriObject();
    Mesh& mesh = obj->mesh;
    const int row = kSide + 1;
    mesh.setNumVerts(row * row);
    for (int y = 0; y < row; ++y)
        for (int x = 0; x < row; ++x) mesh.setVert(y * row + x, Coord(x), Coord(y), 0.25f);
    mesh.setNumFaces(2 * kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int a = y * row + x, f = 2 * (y * kSide + x);
            mesh.faces[f].setVerts(a, a + 1, a + row + 1);
            mesh.faces[f + 1].setVerts(a + row + 1, a + row, a);
            mesh.faces[f].setMatID(x & 7);
            mesh.faces[f + 1].setMatID(x & 7);
        }
    return obj;
}

// A frame turned, scaled and moved, and a picked node moved with an object offset.
struct Scene {
    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
    INode* picked = nullptr;

    explicit Scene(Object* source) {
        testkit::ProjectPlugins();
        ResetScene();
        Interface* core = GetCOREInterface();
        frame = static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
        frameNode = core->CreateObjectNode(frame);
        Matrix3 frameTM(Point3(0, 2, 0), Point3(-2, 0, 0), Point3(0, 0, 2), Point3(10, 20, 5));
        frameNode->SetNodeTM(0, frameTM);
        frame->SetWidth(0, 12);
        frame->SetLength(0, 10);
        frame->SetHeight(0, 3);
        picked = core->CreateObjectNode(source);
        Matrix3 pickedTM = TransMatrix(Point3(0.1f, 0.2f, 0.3f));
        picked->SetNodeTM(0, pickedTM);
        picked->SetObjOffsetPos(Point3(0.7f, 0, 0));
        frame->SetUVWMesh(0, picked);
    }
    ~Scene() { ResetScene(); }

    Matrix3 FrameTM() { return frameNode->GetObjTMAfterWSM(0); }
};

void RunGetUVWs(benchmark::State& state, Scene& scene) {
    const Matrix3 frameTM = scene.FrameTM();
    for (auto _ : state) {
        Tab<Point3> uvws;
        Tab<UVWFace> faces;
        scene.frame->GetUVWs(uvws, faces, frameTM, 0);
        benchmark::DoNotOptimize(faces.Addr(0));
        state.PauseTiming();
        ReleaseUVWLists(uvws, faces);
        state.ResumeTiming();
    }
}

// The least the same job takes: the same positions, one combined transform, the same UVW
// list, and every corner index copied into one contiguous array.
template <class Positions, class CopyCorners>
void RunBaseline(benchmark::State& state, Scene& scene, int nv, int corners, Positions position,
                 CopyCorners copyCorners) {
    const Matrix3 combined = scene.picked->GetObjTMAfterWSM(0) * Inverse(scene.FrameTM());
    const float width = scene.frame->GetWidth(0), length = scene.frame->GetLength(0),
                height = scene.frame->GetHeight(0);
    for (auto _ : state) {
        Tab<Point3> uvws;
        uvws.SetCount(nv);
        for (int i = 0; i < nv; ++i) {
            const Point3 q = position(i) * combined;
            uvws[i] = Point3(q.x / width + 0.5f, q.y / length + 0.5f, q.z / height);
        }
        int* indices = static_cast<int*>(HostMalloc(sizeof(int) * static_cast<size_t>(corners)));
        copyCorners(indices);
        benchmark::DoNotOptimize(indices);
        benchmark::DoNotOptimize(uvws.Addr(0));
        state.PauseTiming();
        HostFree(indices);
        uvws.Init();
        state.ResumeTiming();
    }
}

void BM_GetUVWs_PolygonMesh(benchmark::State& state) {
    Scene scene(QuadGrid());
    RunGetUVWs(state, scene);
}

void BM_Baseline_PolygonMesh(benchmark::State& state) {
    Scene scene(QuadGrid());
    MNMesh& mm = static_cast<PolyObject*>(scene.picked->GetObjectRef())->mm;
    int corners = 0;
    for (int j = 0; j < mm.numf; ++j) corners += mm.F(j)->deg;
    RunBaseline(
        state, scene, mm.numv, corners, [&](int i) { return mm.P(i); },
        [&](int* out) {
            for (int j = 0; j < mm.numf; ++j) {
                const MNFace& f = *mm.F(j);
                for (int c = 0; c < f.deg; ++c) *out++ = f.vtx[c];
            }
        });
}

void BM_GetUVWs_TriangleMesh(benchmark::State& state) {
    Scene scene(TriangleGrid());
    RunGetUVWs(state, scene);
}

void BM_Baseline_TriangleMesh(benchmark::State& state) {
    Scene scene(TriangleGrid());
    Mesh& mesh = static_cast<TriObject*>(scene.picked->GetObjectRef())->mesh;
    RunBaseline(
        state, scene, mesh.numVerts, 3 * mesh.numFaces, [&](int i) { return mesh.verts[i]; },
        [&](int* out) {
            for (int j = 0; j < mesh.numFaces; ++j)
                for (int c = 0; c < 3; ++c) *out++ = static_cast<int>(mesh.faces[j].v[c]);
        });
}

BENCHMARK(BM_Baseline_PolygonMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetUVWs_PolygonMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_TriangleMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetUVWs_TriangleMesh)->Unit(benchmark::kMillisecond);

}  // namespace
