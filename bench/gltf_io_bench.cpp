// glTF import and export of a million quads with one texture set (two million triangles in a
// .glb), each beside reading or writing the same bytes as one block. Export is timed from a
// mesh of the host's own (a new document) and from the imported node (the document kept, the
// channel added). Each runs on the default one thread (no Threads key), then on all of them,
// the host's own bulk work on the same count.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/obj_files.h"
#include "host/app/model_file.h"
#include "host/automation/plugins.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/tri_object.h"

namespace {

constexpr int kSide = 1000;  // quads along each side of the grid
constexpr int kTriangles = 2 * kSide * kSide;

// The grid as a triangle mesh of the host's own, read from no glTF file.
INode* HostGrid() {
    static INode* node = [] {
        automation::ProjectPlugins();
        const std::string obj = TempPath("tavrin_bench_gltf_quads.obj");
        WriteQuadObj(obj, kSide, kSide);
        ObjImportResult r = ImportModel(obj);
        DeleteFileA(obj.c_str());
        Object* tri = r.node->GetObjectRef()->ConvertToType(0, triObjectClassID);
        INode* grid = GetCOREInterface()->CreateObjectNode(tri);
        GetCOREInterface()->DeleteNode(r.node);
        return grid;
    }();
    return node;
}

const std::string& GridFile() {
    static const std::string path = [] {
        const std::string p = TempPath("tavrin_bench_quads.glb");
        ExportModel(HostGrid(), 0, p, 1);
        return p;
    }();
    return path;
}

// An import's result is fresh memory, first touched as it is filled, as the UVW reader's is: the
// baseline reads the file into a fresh host-heap block each time, so that it pays that cost too.
void BM_ImportBaseline_ReadOneBlock(benchmark::State& state) {
    const std::string& path = GridFile();
    const size_t size = size_t(FileSize(path));
    state.counters["threads"] = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        void* block = HostMalloc(size);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        DWORD got = 0;
        if (!block || !ReadFile(file, block, DWORD(size), &got, nullptr) || got != size)
            state.SkipWithError("read");
        CloseHandle(file);
        benchmark::DoNotOptimize(block);
        state.PauseTiming();
        HostFree(block);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The stream alone, for reference: the same bytes read again and again into one warm buffer.
void BM_ImportBaseline_ReadIntoWarmBuffer(benchmark::State& state) {
    const std::string& path = GridFile();
    std::vector<char> bytes(size_t(FileSize(path)));
    state.counters["threads"] = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) ||
            got != bytes.size())
            state.SkipWithError("read");
        CloseHandle(file);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

void BM_ImportGltf(benchmark::State& state) {
    const std::string& path = GridFile();
    state.counters["threads"] = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ObjImportResult r = ImportModel(path);
        if (!r.node || r.faces != kTriangles) state.SkipWithError(r.error.c_str());
        state.PauseTiming();
        if (r.node) GetCOREInterface()->DeleteNode(r.node);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

void BM_ExportBaseline_WriteOneBlock(benchmark::State& state) {
    const std::vector<char> bytes(size_t(FileSize(GridFile())), 'x');
    const std::string path = TempPath("tavrin_bench_block.glb");
    state.counters["threads"] = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
            written != bytes.size())
            state.SkipWithError("write");
        CloseHandle(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    DeleteFileA(path.c_str());
}

void BM_ExportGltf_NewDocument(benchmark::State& state) {
    INode* grid = HostGrid();
    const std::string path = TempPath("tavrin_bench_export.glb");
    state.counters["threads"] = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ObjExportResult r = ExportModel(grid, 0, path, 1);
        if (!r.ok) state.SkipWithError(r.error.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    DeleteFileA(path.c_str());
}

void BM_ExportGltf_KeepingTheDocument(benchmark::State& state) {
    static INode* imported = ImportModel(GridFile()).node;
    const std::string path = TempPath("tavrin_bench_export_kept.glb");
    state.counters["threads"] = ThreadSetting::Get().Set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ObjExportResult r = ExportModel(imported, 0, path, 1);
        if (!r.ok) state.SkipWithError(r.error.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    DeleteFileA(path.c_str());
}

template <int threads>
void OnThreads(benchmark::internal::Benchmark* b) {
    Min(b);
    b->Arg(threads);
}

// Grouped by count, the default first: each figure has its baseline just before it.
#define ON_THREADS(n)                                                     \
    BENCHMARK(BM_ImportBaseline_ReadIntoWarmBuffer)->Apply(OnThreads<n>); \
    BENCHMARK(BM_ImportBaseline_ReadOneBlock)->Apply(OnThreads<n>);       \
    BENCHMARK(BM_ImportGltf)->Apply(OnThreads<n>);                        \
    BENCHMARK(BM_ExportBaseline_WriteOneBlock)->Apply(OnThreads<n>);      \
    BENCHMARK(BM_ExportGltf_NewDocument)->Apply(OnThreads<n>);            \
    BENCHMARK(BM_ExportGltf_KeepingTheDocument)->Apply(OnThreads<n>);

ON_THREADS(1)
ON_THREADS(0)

}  // namespace

BENCHMARK_MAIN();
