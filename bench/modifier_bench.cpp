// One evaluation of a node whose stack holds the modifier, through both plug-ins: the state copy,
// the frame's GetUVWs, the channel write and the release of the lists. Beside it, a baseline
// that does only the arithmetic and copying a mapping needs: the same positions through the same
// combined transform into a UVW list, and the same corners into one contiguous array. Each runs
// on 1 thread, the plug-ins' default (no Threads setting), then opted into 2, 4 and all of the
// machine's (the argument; 0 = all): the plug-ins' and the host's work alike, and the baseline
// in the same chunks on the same threads.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/scenes.h"

namespace {

// A million quads, or two million triangles, on 1001 x 1001 vertices.
constexpr int kCells = 1000;
constexpr int kVerts = (kCells + 1) * (kCells + 1);

// The modifier's own share of an evaluation: ModifyObject alone (the frame's GetUVWs, the
// channel write, the release of the lists) on a fresh copy of the mapped node's base object,
// made and deleted outside the timing as the host's pipeline would. The node's own evaluated
// state is dropped first (by a change of its base object), so that as in an evaluation no
// other mapped copy holds memory.
void RunModifyObject(benchmark::State& state, MappedScene& scene, int faces) {
    state.counters["threads"] = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    Object* base = scene.mappedNode->GetObjectRef();
    base->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    ModContext mc;
    for (auto _ : state) {
        state.PauseTiming();
        ObjectState os(static_cast<Object*>(CloneRefHierarchy(base)));
        state.ResumeTiming();
        scene.mod->ModifyObject(0, mc, &os, scene.mappedNode);
        state.PauseTiming();
        os.obj->DeleteThis();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * faces);
}

void RunEvaluation(benchmark::State& state, MappedScene& scene, int faces) {
    state.counters["threads"] = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    if (!scene.Mapped(kVerts)) {
        state.SkipWithError("the modifier wrote no mapping");
        return;
    }
    for (auto _ : state) scene.Evaluate();
    state.SetItemsProcessed(int64_t(state.iterations()) * faces);
}

// Each lives as long as the process.
MappedScene& QuadScene() {
    static MappedScene scene(QuadGrid(kCells, kCells), QuadGrid(kCells, kCells));
    return scene;
}

MappedScene& TriangleScene() {
    static MappedScene scene(TriangleGrid(kCells, kCells), TriangleGrid(kCells, kCells));
    return scene;
}

void BM_QuadsBaseline(benchmark::State& state) {
    MappedScene& scene = QuadScene();
    MNMesh& mm = static_cast<PolyObject*>(scene.pickedNode->GetObjectRef())->mm;
    const Matrix3 tm = scene.PickedToFrame();
    const int threads = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    state.counters["threads"] = threads;
    for (auto _ : state)
        MapBaseline(
            mm.numv, mm.numf, 4, tm, threads, [&](int i) { return mm.v[i].p; },
            [&](int j, int* to) {
                const int* from = mm.f[j].vtx;
                for (int k = 0; k < 4; ++k) to[k] = from[k];
            });
    state.SetItemsProcessed(int64_t(state.iterations()) * mm.numf);
}

void BM_QuadsModifierEvaluation(benchmark::State& state) {
    RunEvaluation(state, QuadScene(), kCells * kCells);
}

void BM_QuadsModifyObject(benchmark::State& state) {
    RunModifyObject(state, QuadScene(), kCells * kCells);
}

void BM_TrianglesBaseline(benchmark::State& state) {
    MappedScene& scene = TriangleScene();
    Mesh& mesh = static_cast<TriObject*>(scene.pickedNode->GetObjectRef())->mesh;
    const Matrix3 tm = scene.PickedToFrame();
    const int threads = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    state.counters["threads"] = threads;
    for (auto _ : state)
        MapBaseline(
            mesh.numVerts, mesh.numFaces, 3, tm, threads, [&](int i) { return mesh.verts[i]; },
            [&](int j, int* to) {
                for (int k = 0; k < 3; ++k) to[k] = static_cast<int>(mesh.faces[j].v[k]);
            });
    state.SetItemsProcessed(int64_t(state.iterations()) * mesh.numFaces);
}

void BM_TrianglesModifierEvaluation(benchmark::State& state) {
    RunEvaluation(state, TriangleScene(), 2 * kCells * kCells);
}

void BM_TrianglesModifyObject(benchmark::State& state) {
    RunModifyObject(state, TriangleScene(), 2 * kCells * kCells);
}

template <int threads>
void OnThreads(benchmark::internal::Benchmark* b) {
    b->Arg(threads)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
}

}  // namespace

// Every benchmark on the default 1, then on 2, 4 and all threads, grouped by count from the fewest:
// the heap's blocks come back in a less orderly sequence after work on many threads than on one, so
// a figure measured after runs on more threads than its own would be slower than a fresh process
// gives. Each figure of the plug-ins has its baseline on the same count just before it.
#define ON_THREADS(n)                                               \
    BENCHMARK(BM_QuadsBaseline)->Apply(OnThreads<n>);               \
    BENCHMARK(BM_QuadsModifierEvaluation)->Apply(OnThreads<n>);     \
    BENCHMARK(BM_QuadsModifyObject)->Apply(OnThreads<n>);           \
    BENCHMARK(BM_TrianglesBaseline)->Apply(OnThreads<n>);           \
    BENCHMARK(BM_TrianglesModifierEvaluation)->Apply(OnThreads<n>); \
    BENCHMARK(BM_TrianglesModifyObject)->Apply(OnThreads<n>)

ON_THREADS(1);
ON_THREADS(2);
ON_THREADS(4);
ON_THREADS(0);
