// One evaluation of a node whose stack holds the modifier, through both plug-ins: the state copy,
// the frame's GetUVWs, the channel write and the release of the lists. Beside it, a baseline
// that does only the arithmetic and copying a mapping needs: the same positions through the same
// combined transform into a UVW list, and the same corners into one contiguous array. Each runs
// on 1, 2 and 4 threads and on all of the machine's (the argument; 0 = all): the plug-ins' and
// the host's work alike, and the baseline in the same chunks on the same threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/face_chunks.h"
#include "core/tavrin_object.h"
#include "host/testkit/plugins.h"
#include "hostsdk/worker_threads.h"
#include "modifier/tavrin_modifier.h"

namespace {

// A grid of kCells x kCells cells over the frame's rectangle: a million quads, or two million
// triangles, on 1001 x 1001 vertices.
constexpr int kCells = 1000;
constexpr int kSide = kCells + 1;

Point3 GridVertex(int i) {
    return Point3(float(i % kSide) / kCells - 0.5f, float(i / kSide) / kCells - 0.5f, 0.0f);
}

void CellCorners(int cell, int corners[4]) {
    const int v = (cell / kCells) * kSide + cell % kCells;
    corners[0] = v;
    corners[1] = v + 1;
    corners[2] = v + kSide + 1;
    corners[3] = v + kSide;
}

PolyObject* QuadGrid() {
    PolyObject* obj = CreateEditablePolyObject();
    MNMesh& mm = obj->mm;
    mm.setNumVerts(kSide * kSide);
    for (int i = 0; i < mm.numv; ++i) mm.P(i) = GridVertex(i);
    mm.setNumFaces(kCells * kCells);
    int corners[4];
    for (int j = 0; j < mm.numf; ++j) {
        CellCorners(j, corners);
        mm.F(j)->MakePoly(4, corners);
    }
    return obj;
}

TriObject* TriangleGrid() {
    TriObject* obj = CreateNewTriObject();
    Mesh& mesh = obj->mesh;
    mesh.setNumVerts(kSide * kSide);
    for (int i = 0; i < mesh.numVerts; ++i) mesh.setVert(i, GridVertex(i));
    mesh.setNumFaces(2 * kCells * kCells);
    int c[4];
    for (int cell = 0; cell < kCells * kCells; ++cell) {
        CellCorners(cell, c);
        mesh.faces[2 * cell].setVerts(c[0], c[1], c[2]);
        mesh.faces[2 * cell + 1].setVerts(c[0], c[2], c[3]);
    }
    return obj;
}

// Makes the plug-ins and the host use `threads` threads (0: the machine's count), through the
// plug-ins' setting and the host's own; gives the count.
int UseThreads(int threads) {
    const std::string ini =
        std::string(GetCOREInterface()->GetDir(APP_PLUGCFG_DIR)) + "\\Tavrin.ini";
    CreateDirectoryA(GetCOREInterface()->GetDir(APP_PLUGCFG_DIR), nullptr);
    WritePrivateProfileStringA(
        "Tavrin", "Threads", threads > 0 ? std::to_string(threads).c_str() : nullptr, ini.c_str());
    HostSetWorkerThreads(threads);
    return WorkerThreadCount();
}

// A frame of 1 x 1 x 1, turned and moved; a picked mesh node moved too; and a node of a copy of
// the picked mesh whose stack holds the modifier. It lives as long as the process.
struct MappedScene {
    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
    INode* pickedNode = nullptr;
    INode* mappedNode = nullptr;
    TavrinModifier* mod = nullptr;

    MappedScene(Object* picked, Object* mapped) {
        testkit::ProjectPlugins();
        Interface* ip = GetCOREInterface();
        frame = static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
        frame->SetWidth(0, 1.0f);
        frame->SetLength(0, 1.0f);
        frame->SetHeight(0, 1.0f);
        frameNode = ip->CreateObjectNode(frame);
        Matrix3 frameTM = RotateZMatrix(0.5f) * TransMatrix(Point3(1, 2, 3));
        frameNode->SetNodeTM(0, frameTM);
        pickedNode = ip->CreateObjectNode(picked);
        Matrix3 pickedTM = TransMatrix(Point3(1, 2, 3));
        pickedNode->SetNodeTM(0, pickedTM);
        frame->SetUVWMesh(0, pickedNode);
        mod = static_cast<TavrinModifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
        mod->pblock->SetValue(uvw_frame, 0, frameNode);
        mappedNode = ip->CreateObjectNode(mapped);
        mappedNode->AddModifier(mod);
    }
    // The combined transform that takes the picked mesh's positions into the frame's space.
    Matrix3 PickedToFrame() {
        return pickedNode->GetObjTMAfterWSM(0) * Inverse(frameNode->GetObjTMAfterWSM(0));
    }

    // True when an evaluation wrote one map vertex per picked vertex into channel 1.
    bool Mapped() {
        Object* obj = mappedNode->EvalWorldState(0).obj;
        if (obj->IsSubClassOf(triObjectClassID))
            return static_cast<TriObject*>(obj)->mesh.getNumMapVerts(1) == kSide * kSide;
        MNMesh& mm = static_cast<PolyObject*>(obj)->mm;
        return mm.MNum() > 1 && mm.M(1)->VNum() == kSide * kSide;
    }

    // One evaluation from scratch: a change of the modifier drops the node's cached state.
    void Evaluate() {
        mod->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        benchmark::DoNotOptimize(mappedNode->EvalWorldState(0).obj);
    }
};

// The modifier's own share of an evaluation: ModifyObject alone (the frame's GetUVWs, the
// channel write, the release of the lists) on a fresh copy of the mapped node's base object,
// made and deleted outside the timing as the host's pipeline would. The node's own evaluated
// state is dropped first (by a change of its base object), so that as in an evaluation no
// other mapped copy holds memory.
void RunModifyObject(benchmark::State& state, MappedScene& scene, int faces) {
    state.counters["threads"] = UseThreads(static_cast<int>(state.range(0)));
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
    state.counters["threads"] = UseThreads(static_cast<int>(state.range(0)));
    if (!scene.Mapped()) {
        state.SkipWithError("the modifier wrote no mapping");
        return;
    }
    for (auto _ : state) scene.Evaluate();
    state.SetItemsProcessed(int64_t(state.iterations()) * faces);
}

// The UVW of a position already in the frame's space, for a frame of 1 x 1 x 1.
Point3 UnitFrameUVW(const Point3& q) {
    return Point3(q.x + 0.5f, q.y + 0.5f, q.z);
}

// What any mapping must do: a UVW list of the positions through the combined transform, and
// the corners copied into one contiguous array, both on the host heap and released after; in
// chunks on `threads` threads.
template <class Position, class Corners>
void MapBaseline(int nv, int nf, int degree, const Matrix3& tm, int threads, Position position,
                 Corners corners) {
    Tab<Point3> uvws;
    Tab<int> indices;
    uvws.SetCount(nv);
    indices.SetCount(nf * degree);
    Point3* out = uvws.Addr(0);
    ForEachChunk(nv, threads, [&](int first, int last) {
        for (int i = first; i < last; ++i) out[i] = UnitFrameUVW(position(i) * tm);
    });
    int* to = indices.Addr(0);
    ForEachChunk(nf, threads, [&](int first, int last) {
        for (int j = first; j < last; ++j) corners(j, to + j * degree);
    });
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
}

MappedScene& QuadScene() {
    static MappedScene scene(QuadGrid(), QuadGrid());
    return scene;
}

MappedScene& TriangleScene() {
    static MappedScene scene(TriangleGrid(), TriangleGrid());
    return scene;
}

void BM_QuadsBaseline(benchmark::State& state) {
    MappedScene& scene = QuadScene();
    MNMesh& mm = static_cast<PolyObject*>(scene.pickedNode->GetObjectRef())->mm;
    const Matrix3 tm = scene.PickedToFrame();
    const int threads = UseThreads(static_cast<int>(state.range(0)));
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
    const int threads = UseThreads(static_cast<int>(state.range(0)));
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

// The least of the repetitions, beside the median the library reports.
double Least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

template <int threads>
void OnThreads(benchmark::internal::Benchmark* b) {
    b->Arg(threads)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
}

}  // namespace

// Every benchmark on 1, 2, 4 and all threads, grouped by count from the fewest: the heap's blocks
// come back in a less orderly sequence after work on many threads than on one, so a figure
// measured after runs on more threads than its own would be slower than a fresh process gives.
// Each figure of the plug-ins has its baseline on the same count just before it.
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
