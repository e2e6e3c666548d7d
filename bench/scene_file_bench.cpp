// Saving and loading a scene of a model of about a million triangles mapped through a frame
// from its unwrapped copy of the same size (about 50 MB of scene file). Beside them, what the
// same work costs at least: writing and reading that many bytes as one file, and copying the
// scene's two meshes in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/tavrin_object.h"
#include "host/automation/plugins.h"
#include "hostsdk/scene_file.h"
#include "modifier/tavrin_modifier.h"

namespace {

constexpr int kCells = 700;  // 700 x 700 cells, two triangles each

TriObject* Grid(bool unwrapped) {
    TriObject* obj = CreateNewTriObject();
    Mesh& m = obj->mesh;
    const int columns = kCells + 1;
    m.setNumVerts(columns * columns);
    for (int r = 0; r < columns; ++r)
        for (int c = 0; c < columns; ++c) {
            const float u = static_cast<float>(c) / kCells, v = static_cast<float>(r) / kCells;
            m.setVert(r * columns + c,
                      unwrapped ? Point3(u - 0.5f, v - 0.5f, 0) : Point3(u, v, u * v));
        }
    m.setNumFaces(2 * kCells * kCells);
    int f = 0;
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c, f += 2) {
            const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            m.faces[f].setVerts(a, b, e);
            m.faces[f + 1].setVerts(e, d, a);
        }
    return obj;
}

std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + name;
}

// The scene, built once; every benchmark starts from it.
void BuildScene() {
    static bool built = false;
    if (built) return;
    built = true;
    automation::ProjectPlugins();
    Interface* ip = GetCOREInterface();
    INode* copy = ip->CreateObjectNode(Grid(true));
    TavrinObject* frame =
        static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
    frame->SetWidth(0, 1);
    frame->SetLength(0, 1);
    frame->SetHeight(0, 1);
    frame->SetUVWMesh(0, copy);
    INode* frameNode = ip->CreateObjectNode(frame);
    INode* model = ip->CreateObjectNode(Grid(false));
    TavrinModifier* mod =
        static_cast<TavrinModifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
    model->AddModifier(mod);
    mod->pblock->SetValue(uvw_frame, 0, frameNode);
}

void BM_SaveScene(benchmark::State& state) {
    BuildScene();
    const std::string path = TempPath("tavrin_bench_scene.tvscene");
    SceneFileReport report;
    for (auto _ : state)
        if (!SaveScene(path.c_str(), report)) state.SkipWithError(report.error.data());
}

void BM_LoadScene(benchmark::State& state) {
    BuildScene();
    const std::string path = TempPath("tavrin_bench_scene.tvscene");
    SceneFileReport report;
    if (!SaveScene(path.c_str(), report)) state.SkipWithError(report.error.data());
    for (auto _ : state)
        if (!LoadScene(path.c_str(), report)) state.SkipWithError(report.error.data());
}

// Baseline: the saved file's bytes written to a file of their own and read back.
void BM_WriteAndReadSameBytes(benchmark::State& state) {
    BuildScene();
    const std::string scene = TempPath("tavrin_bench_scene.tvscene"),
                      raw = TempPath("tavrin_bench_raw.bin");
    SceneFileReport report;
    SaveScene(scene.c_str(), report);
    std::vector<char> bytes;
    if (FILE* in = std::fopen(scene.c_str(), "rb")) {
        std::fseek(in, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(in)));
        std::fseek(in, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) bytes.clear();
        std::fclose(in);
    }
    for (auto _ : state) {
        FILE* out = std::fopen(raw.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        FILE* in = std::fopen(raw.c_str(), "rb");
        if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
            state.SkipWithError("short read");
        std::fclose(in);
    }
    std::remove(raw.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Baseline: copies of the scene's objects in memory, the least a load has to make.
void BM_CloneSceneObjects(benchmark::State& state) {
    BuildScene();
    Interface* ip = GetCOREInterface();
    for (auto _ : state) {
        for (int i = 0; i < ip->NumSceneNodes(); ++i) {
            Object* copy =
                static_cast<Object*>(CloneRefHierarchy(ip->GetSceneNode(i)->GetObjectRef()));
            if (copy) copy->DeleteMe();
        }
    }
}

BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteAndReadSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloneSceneObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
