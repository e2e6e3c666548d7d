// The frame's GetUVWs on a million quads and two million triangles, on one thread (the default:
// no Threads setting) and opted into all of them, beside a baseline that does the same memory work
// through the same host heap: both lists sized, every position through the frame's transform into
// the UVW list, and for every face one index array from HostMalloc and a record of its corners and
// material id. The thread count (the benchmark's argument) goes to the Threads setting in
// Tavrin.ini before each run, and the setting is put back as it was found when the program ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/scenes.h"
#include "core/uvw_lists.h"

namespace {

constexpr int kSide = 1000;  // cells per side: 1,000,000 quads or 2,000,000 triangles

// The scene of one mesh kind, made on its first use, with its face count.
struct Scene : FrameScene {
    int faces;
    Scene(Object* source, int faceCount) : FrameScene(source), faces(faceCount) {}
};

enum class Kind { Quads, Triangles };

Scene& SceneOf(Kind kind) {
    static std::unique_ptr<Scene> scene;
    static Kind made = Kind::Quads;
    if (!scene || made != kind) {
        scene.reset();
        if (kind == Kind::Quads)
            scene = std::make_unique<Scene>(QuadGrid(kSide, kSide), kSide * kSide);
        else
            scene = std::make_unique<Scene>(TriangleGrid(kSide, kSide), 2 * kSide * kSide);
        made = kind;
    }
    return *scene;
}

// Both lists are released outside the timing, in GetUVWs and in the baseline alike, by their
// owner: what is timed is the filling alone.
void RunGetUVWs(benchmark::State& state, Kind kind) {
    Scene& scene = SceneOf(kind);
    ThreadSetting::Get().Set(int(state.range(0)));
    const Matrix3 frameTM = scene.FrameTM();
    for (auto _ : state) {
        UVWLists lists;
        scene.frame->GetUVWs(lists.verts, lists.faces, frameTM, 0);
        benchmark::DoNotOptimize(lists.faces.Addr(0));
        benchmark::ClobberMemory();
        state.PauseTiming();
        const bool filled = lists.faces.Count() == scene.faces && lists.faces[0].indices;
        lists.Release();
        state.ResumeTiming();
        if (!filled) {
            state.SkipWithError("GetUVWs did not fill the face list");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * scene.faces);
}

// The baseline: one combined matrix for the positions, and for each face an array from the host
// heap of its corners in a record with its material id, in the plug-in's chunks on the same number
// of threads.
template <class Describe, class Corners>
void RunBaseline(benchmark::State& state, Kind kind, int nv, const Point3* positions, size_t stride,
                 Describe describe, Corners corners) {
    Scene& scene = SceneOf(kind);
    const int threads = int(state.range(0));
    ThreadSetting::Get().Set(threads);
    const Matrix3 combined = scene.picked->GetObjTMAfterWSM(0) * Inverse(scene.FrameTM());
    const float width = scene.frame->GetWidth(0), length = scene.frame->GetLength(0),
                height = scene.frame->GetHeight(0);
    const char* first = reinterpret_cast<const char*>(positions);
    const int nf = scene.faces;
    for (auto _ : state) {
        UVWLists lists;
        Tab<Point3>& uvws = lists.verts;
        Tab<UVWFace>& faces = lists.faces;
        uvws.SetCount(nv);
        faces.SetCount(nf);
        Point3* out = uvws.Addr(0);
        ForEachChunk(nv, threads, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                const Point3& p = *reinterpret_cast<const Point3*>(first + stride * size_t(i));
                const Point3 q = p * combined;
                out[i] = Point3(q.x / width + 0.5f, q.y / length + 0.5f, q.z / height);
            }
        });
        UVWFace* records = faces.Addr(0);
        ForEachChunk(nf, threads, [&](int begin, int end) {
            for (int j = begin; j < end; ++j) {
                UVWFace& r = records[j];
                describe(j, r);
                r.indices = AllocUVWIndices(r.degree);
                corners(j, r.indices);
            }
        });
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(records);
        benchmark::ClobberMemory();
        state.PauseTiming();
        lists.Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * nf);
}

void BM_Baseline_Quads(benchmark::State& state) {
    MNMesh& mm = static_cast<PolyObject*>(SceneOf(Kind::Quads).picked->GetObjectRef())->mm;
    RunBaseline(
        state, Kind::Quads, mm.numv, &mm.v->p, sizeof(MNVert),
        [&](int j, UVWFace& r) {
            r.degree = mm.F(j)->deg;
            r.matID = mm.F(j)->material;
        },
        [&](int j, int* to) {
            const MNFace& f = *mm.F(j);
            for (int c = 0; c < f.deg; ++c) to[c] = f.vtx[c];
        });
}

void BM_GetUVWs_Quads(benchmark::State& state) {
    RunGetUVWs(state, Kind::Quads);
}

void BM_Baseline_Triangles(benchmark::State& state) {
    Mesh& mesh = static_cast<TriObject*>(SceneOf(Kind::Triangles).picked->GetObjectRef())->mesh;
    RunBaseline(
        state, Kind::Triangles, mesh.numVerts, mesh.verts, sizeof(Point3),
        [&](int j, UVWFace& r) {
            r.degree = 3;
            r.matID = mesh.faces[j].getMatID();
        },
        [&](int j, int* to) {
            for (int c = 0; c < 3; ++c) to[c] = static_cast<int>(mesh.faces[j].v[c]);
        });
}

void BM_GetUVWs_Triangles(benchmark::State& state) {
    RunGetUVWs(state, Kind::Triangles);
}

}  // namespace

int main(int argc, char** argv) {
    // One thread, the default, then every thread of the machine; each baseline just before its
    // GetUVWs, so that both meet the heap as the runs before them left it (a run on many threads
    // leaves the next one-thread run slower, several times so for the triangles after the quads: a
    // --benchmark_filter of one mesh kind and thread count measures on a fresh heap).
    const int all = std::max(1, int(std::thread::hardware_concurrency()));
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } pairs[][2] = {
        {{"BM_Baseline_Quads", BM_Baseline_Quads}, {"BM_GetUVWs_Quads", BM_GetUVWs_Quads}},
        {{"BM_Baseline_Triangles", BM_Baseline_Triangles},
         {"BM_GetUVWs_Triangles", BM_GetUVWs_Triangles}}};
    for (const auto& pair : pairs)
        for (int threads : {1, all}) {
            for (const auto& b : pair)
                benchmark::RegisterBenchmark(b.name, b.run)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->ArgName("threads")
                    ->ComputeStatistics("min", Least)
                    ->Arg(threads);
            if (all == 1) break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
