/*
 * Times the frame's GetUVWs on a polygon mesh and on a triangle mesh, each beside a plain loop
 * that produces comparable output. Each benchmark builds its own FrameScene before the clock
 * starts and hands it to RunGetUVWs or RunBaseline, which hold the timed loops. The baselines pass
 * in lambdas that read a position and copy the corners, so one loop serves both mesh types.
 */
#include <benchmark/benchmark.h>

#include "bench/scenes.h"

namespace {

constexpr int kSide = 1000;  // cells per side: 1,000,000 quads or 2,000,000 triangles

void RunGetUVWs(benchmark::State& state, FrameScene& scene) {
    const Matrix3 frameTM = scene.FrameTM();
    // The lists are new in each iteration, so their growth is part of the measured time; their
    // release is not.
    for (auto _ : state) {
        UVWLists lists;
        scene.frame->GetUVWs(lists.verts, lists.faces, frameTM, 0);
        benchmark::DoNotOptimize(lists.faces.Addr(0));
        state.PauseTiming();
        lists.Release();
        state.ResumeTiming();
    }
}

// The least the same job takes: the same positions, one combined transform, the same UVW
// list, and every corner index copied into one contiguous array.
template <class Positions, class CopyCorners>
void RunBaseline(benchmark::State& state, FrameScene& scene, int nv, int corners,
                 Positions position, CopyCorners copyCorners) {
    // The left matrix applies first: object to world, then world into the frame's space. Built
    // before the loop, the inverse is not timed.
    const Matrix3 combined = scene.picked->GetObjTMAfterWSM(0) * Inverse(scene.FrameTM());
    const float width = scene.frame->GetWidth(0), length = scene.frame->GetLength(0),
                height = scene.frame->GetHeight(0);
    for (auto _ : state) {
        Tab<Point3> uvws;
        uvws.SetCount(nv);
        for (int i = 0; i < nv; ++i) {
            const Point3 q = position(i) * combined;
            // x and y are centred: with a width of 10, q.x of -5, 0 and 5 gives 0, 0.5 and 1. z
            // gets no offset.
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
    FrameScene scene(QuadGrid(kSide, kSide));
    RunGetUVWs(state, scene);
}

void BM_Baseline_PolygonMesh(benchmark::State& state) {
    FrameScene scene(QuadGrid(kSide, kSide));
    MNMesh& mm = static_cast<PolyObject*>(scene.picked->GetObjectRef())->mm;
    // Sizes the index array, so it must match what the lambda below writes: 4,000,000 for
    // 1,000,000 quads.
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
    FrameScene scene(TriangleGrid(kSide, kSide));
    RunGetUVWs(state, scene);
}

void BM_Baseline_TriangleMesh(benchmark::State& state) {
    FrameScene scene(TriangleGrid(kSide, kSide));
    Mesh& mesh = static_cast<TriObject*>(scene.picked->GetObjectRef())->mesh;
    // Three corners a face, so 2,000,000 triangles give 6,000,000 indices.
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
