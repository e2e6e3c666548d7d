// The Load command on a UVW file of a million quads over a million vertices: the file read and
// the rebuild of its polygon mesh in the frame, as the user runs it from the rollout. Beside it,
// the same command on the 16-byte empty file (what the dialog and the node cost), so that the
// rebuild is the difference less the read that uvw_file_bench measures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "frame/tavrin_object.h"
#include "host/app/batch_session.h"
#include "resources/tavrin_resource.h"
#include "uvwfile/uvw_file.h"

namespace {

std::string WriteQuadFile(int quads) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string path =
        std::string(dir) + "tavrin_bench_load_" + std::to_string(quads) + ".uvw";
    UVWFileTables file;
    UVWVertTable& verts = file.verts;
    UVWFaceTable& faces = file.faces;
    verts.SetCount(quads);
    for (int i = 0; i < quads; ++i) verts[i] = {Point3(i * 1e-6f, 1.0f - i * 1e-6f, 0.0f), 0.0f, 0};
    faces.SetCount(quads);
    for (int f = 0; f < quads; ++f) {
        faces[f] = {4, AllocUVWIndices(4), f, f % 7, 0, AllocUVWIndices(4)};
        for (int c = 0; c < 4; ++c) {
            faces[f].tvIndices[c] = (f + c) % quads;
            faces[f].spareIndices[c] = 0;
        }
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    WriteUVWFile(out, verts, faces);
    std::fclose(out);
    return path;
}

void LoadThroughTheRollout(benchmark::State& state, int quads) {
    static BatchSession* session = [] {
        BatchSession* s = new BatchSession;
        s->Ready();
        return s;
    }();
    const std::string path = WriteQuadFile(quads);
    INode* frameNode = session->CreateFrame(1, 1, 1, Point3(0, 0, 0));
    TavrinObject* frame = static_cast<TavrinObject*>(FrameOf(frameNode->GetObjectRef()));
    FrameEditing editing(frameNode);
    for (auto _ : state) {
        session->Expect(automation::ModalAnswer::TypePath(path));
        editing.Press(IDC_LOAD);
        state.PauseTiming();
        INode* loaded = frame->UVWMeshNode();
        if (!loaded) state.SkipWithError("the frame did not load the file");
        frame->SetUVWMesh(0, nullptr);
        GetCOREInterface()->DeleteNode(loaded);
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}

void BM_LoadUVW_MillionQuads(benchmark::State& state) {
    LoadThroughTheRollout(state, 1000000);
}
void BM_LoadUVW_EmptyFile(benchmark::State& state) {
    LoadThroughTheRollout(state, 0);
}

BENCHMARK(BM_LoadUVW_MillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadUVW_EmptyFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
