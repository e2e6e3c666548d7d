// One evaluation of a node whose stack holds the modifier, through both plug-ins: the state copy,
// the frame's GetUVWs, the channel write and the release of the lists. Beside it, a baseline
// that does only the arithmetic and copying a mapping needs: the same positions through the same
// combined transform into a UVW list, and the same corners into one contiguous array. Each runs
// on 1 thread, the plug-ins' default (no Threads setting), then opted into 2, 4 and all of the
// machine's (the argument; 0 = all): the plug-ins' and the host's work alike, and the baseline
// in the same chunks on the same threads. The contract floor beside them is the quads'
// evaluation with only the work the host's contract asks for, in a program of its own
// (bench/contract_floor.h) with its own allocator and threads, on the same counts of threads.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/bench_support.h"
#include "bench/contract_floor.h"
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

// The floor's records are the SDK's, byte for byte in size.
static_assert(sizeof(contract_floor::Vert) == sizeof(MNVert), "vertex record");
static_assert(sizeof(contract_floor::Face) == sizeof(MNFace), "polygon record");
static_assert(sizeof(contract_floor::MapFace) == sizeof(MNMapFace), "map face record");
static_assert(sizeof(contract_floor::Channel) == sizeof(MNMap), "map channel record");
static_assert(sizeof(contract_floor::UVW) == sizeof(UVVert), "UVW record");
static_assert(sizeof(contract_floor::Record) == sizeof(UVWFace), "UVW face record");

// Lives as long as the process, its threads with it. Its transform is the quad scene's from
// picked mesh to frame: the frame turned by 0.5 about z over the same offset as the mesh.
contract_floor::Evaluation& Floor() {
    static contract_floor::Evaluation* evaluation = [] {
        const float c = std::cos(0.5f), s = std::sin(0.5f);
        const float tm[12] = {c, -s, 0, s, c, 0, 0, 0, 1, 0, 0, 0};
        return new contract_floor::Evaluation(kCells, kCells, tm);
    }();
    return *evaluation;
}

// True when the floor's last evaluation mapped every corner of the grid to its own vertex.
bool FloorMapped(const contract_floor::Evaluation& floor) {
    const contract_floor::Mesh& m = floor.Result();
    if (m.numm != 2 || m.maps[1].numv != kVerts || m.maps[1].numf != kCells * kCells) return false;
    for (int j = 0; j < m.numf; j += 9973)
        for (int k = 0; k < 4; ++k)
            if (m.maps[1].f[j].deg != 4 || m.maps[1].f[j].tv[k] != m.f[j].vtx[k]) return false;
    return true;
}

void BM_QuadsContractFloor(benchmark::State& state) {
    contract_floor::Evaluation& floor = Floor();
    const int threads = static_cast<int>(state.range(0));
    state.counters["threads"] = floor.Threads(threads);
    floor.Run(threads);
    if (!FloorMapped(floor)) {
        state.SkipWithError("the floor wrote no mapping");
        return;
    }
    for (auto _ : state) {
        floor.Run(threads);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells * kCells);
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
// gives. Each figure of the plug-ins has its baselines on the same count just before it.
#define ON_THREADS(n)                                               \
    BENCHMARK(BM_QuadsBaseline)->Apply(OnThreads<n>);               \
    BENCHMARK(BM_QuadsContractFloor)->Apply(OnThreads<n>);          \
    BENCHMARK(BM_QuadsModifierEvaluation)->Apply(OnThreads<n>);     \
    BENCHMARK(BM_QuadsModifyObject)->Apply(OnThreads<n>);           \
    BENCHMARK(BM_TrianglesBaseline)->Apply(OnThreads<n>);           \
    BENCHMARK(BM_TrianglesModifierEvaluation)->Apply(OnThreads<n>); \
    BENCHMARK(BM_TrianglesModifyObject)->Apply(OnThreads<n>)

ON_THREADS(1);
ON_THREADS(2);
ON_THREADS(4);
ON_THREADS(0);
