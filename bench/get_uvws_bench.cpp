// The frame's GetUVWs on a million quads and two million triangles, on one thread and on all of
// them, beside a baseline that does the same memory work through the same host heap: both
// lists sized, every position through the frame's transform into the UVW list, and for every
// face one index array from HostMalloc and a record of its corners and material id. The
// thread count (the benchmark's argument) goes to the Threads setting in Tavrin.ini before
// each run, and the setting is put back as it was found when the program ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/face_chunks.h"
#include "core/tavrin_object.h"
#include "core/uvw_lists.h"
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

// The Threads setting of [Tavrin] in Tavrin.ini, as the plug-ins read it. What was there at
// the start (the value, the file, its folder) is put back by Restore.
class ThreadSetting {
public:
    static ThreadSetting& Get() {
        static ThreadSetting setting;
        return setting;
    }

    void Set(int threads) {
        if (!touched) {
            touched = true;
            dirCreated = CreateDirectoryA(dir.c_str(), nullptr) != 0;
            fileExisted = GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
            char value[64] = "";
            // A default no real value has tells a missing key from an empty one.
            GetPrivateProfileStringA("Tavrin", "Threads", "\x01", value, sizeof value, ini.c_str());
            keyExisted = std::string(value) != "\x01";
            if (keyExisted) original = value;
        }
        WritePrivateProfileStringA("Tavrin", "Threads", std::to_string(threads).c_str(),
                                   ini.c_str());
    }

    void Restore() {
        if (!touched) return;
        if (keyExisted)
            WritePrivateProfileStringA("Tavrin", "Threads", original.c_str(), ini.c_str());
        else
            WritePrivateProfileStringA("Tavrin", "Threads", nullptr, ini.c_str());
        // Flushes the profile cache before the file may go.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
        if (!fileExisted) DeleteFileA(ini.c_str());
        if (dirCreated) RemoveDirectoryA(dir.c_str());
        touched = false;
    }

private:
    ThreadSetting() : dir(GetCOREInterface()->GetDir(APP_PLUGCFG_DIR)), ini(dir + "\\Tavrin.ini") {}

    std::string dir, ini, original;
    bool touched = false, dirCreated = false, fileExisted = false, keyExisted = false;
};

// A frame turned, scaled and moved, and a picked node moved with an object offset. One scene
// at a time lives, made on first use of its mesh kind.
struct Scene {
    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
    INode* picked = nullptr;
    int faces = 0;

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

enum class Kind { Quads, Triangles };

Scene& SceneOf(Kind kind) {
    static std::unique_ptr<Scene> scene;
    static Kind made = Kind::Quads;
    if (!scene || made != kind) {
        scene.reset();
        Object* source = kind == Kind::Quads ? static_cast<Object*>(QuadGrid()) : TriangleGrid();
        scene = std::make_unique<Scene>(source);
        scene->faces = kind == Kind::Quads ? kSide * kSide : 2 * kSide * kSide;
        made = kind;
    }
    return *scene;
}

// Both lists are released outside the timing, in GetUVWs and in the baseline alike, through
// ReleaseUVWLists: what is timed is the filling alone.
void RunGetUVWs(benchmark::State& state, Kind kind) {
    Scene& scene = SceneOf(kind);
    ThreadSetting::Get().Set(int(state.range(0)));
    const Matrix3 frameTM = scene.FrameTM();
    for (auto _ : state) {
        Tab<Point3> uvws;
        Tab<UVWFace> faces;
        scene.frame->GetUVWs(uvws, faces, frameTM, 0);
        benchmark::DoNotOptimize(faces.Addr(0));
        benchmark::ClobberMemory();
        state.PauseTiming();
        const bool filled = faces.Count() == scene.faces && faces[0].indices;
        ReleaseUVWLists(uvws, faces);
        state.ResumeTiming();
        if (!filled) {
            state.SkipWithError("GetUVWs did not fill the face list");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * scene.faces);
}

// The baseline: one combined matrix for the positions, and for each face a HostMalloc'd array
// of its corners in a record with its material id, in the plug-in's chunks on the same
// number of threads.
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
        Tab<Point3> uvws;
        Tab<UVWFace> faces;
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
                r.indices = static_cast<int*>(HostMalloc(sizeof(int) * size_t(r.degree)));
                corners(j, r.indices);
            }
        });
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(records);
        benchmark::ClobberMemory();
        state.PauseTiming();
        ReleaseUVWLists(uvws, faces);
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

// The least of the repetitions, beside the median that the library reports.
double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv) {
    // One thread, then every thread of the machine; each baseline just before its GetUVWs, so
    // that both meet the heap as the runs before them left it (a run on many threads leaves
    // the next one-thread run slower, several times so for the triangles after the quads: a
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
                    ->ComputeStatistics("min", Min)
                    ->Arg(threads);
            if (all == 1) break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    ThreadSetting::Get().Restore();
    benchmark::Shutdown();
    return 0;
}
