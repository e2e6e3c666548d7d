// OBJ import and export of a million quads with texture coordinates, each beside its baseline:
// import beside reading the same file and parsing its numbers in one pass, export beside
// formatting the same numbers into memory and writing them as one block. The whole
// `host map --from-uv` job on the same file is timed too, with its peak memory per face.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/obj_files.h"
#include "host/app/obj_export.h"
#include "host/app/obj_import.h"
#include "host/app/obj_reader.h"
#include "host/automation/plugins.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/poly_object.h"

// After windows.h, which the SDK headers bring.
#include <psapi.h>

namespace {

constexpr int kSide = 1000;  // quads along each side of the grid
constexpr int kQuads = kSide * kSide;
constexpr size_t kBlockSize = size_t(4) << 20;

// A grid of quads over (kSide + 1)^2 vertices, each with a texture coordinate of its own, as
// a modelling program writes it: six decimals.
const std::string& QuadFile() {
    static const std::string path = [] {
        const std::string p = TempPath("tavrin_bench_quads.obj");
        WriteQuadObj(p, kSide, kSide);
        return p;
    }();
    return path;
}

ObjImportResult Import(const std::string& path, int threads = 0) {
    ObjImportOptions options;
    options.progress = false;
    options.threads = threads;
    return ImportObj(path, options);
}

void BM_ImportBaseline_ReadAndParseNumbers(benchmark::State& state) {
    const std::string& path = QuadFile();
    std::vector<char> buffer(kBlockSize);
    for (auto _ : state) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        const double sum = ParseFileInBlocks(state, file, buffer, [](const char*, const char*) {});
        CloseHandle(file);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

// The reader alone, without the mesh the import builds.
void BM_ReadObjFile(benchmark::State& state) {
    const std::string& path = QuadFile();
    for (auto _ : state) {
        ObjData data;
        std::string error;
        ObjReadOptions options;
        options.progress = false;
        options.threads = int(state.range(0));
        if (!ReadObjFile(path, data, error, options)) state.SkipWithError(error.c_str());
        state.PauseTiming();
        data = ObjData();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

void BM_ImportObj(benchmark::State& state) {
    const std::string& path = QuadFile();
    automation::ProjectPlugins();
    for (auto _ : state) {
        const ObjImportResult r = Import(path, int(state.range(0)));
        if (!r.node || r.faces != kQuads) state.SkipWithError(r.error.c_str());
        state.PauseTiming();
        if (r.node) GetCOREInterface()->DeleteNode(r.node);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

// The imported grid, kept for the export benchmarks.
INode* Grid() {
    static INode* node = [] {
        automation::ProjectPlugins();
        return Import(QuadFile()).node;
    }();
    return node;
}

void BM_ExportBaseline_FormatAndWriteOneBlock(benchmark::State& state) {
    MNMesh& mm = static_cast<PolyObject*>(Grid()->GetObjectRef())->mm;
    MNMap& map = *mm.M(1);
    const std::string path = TempPath("tavrin_bench_block.obj");
    std::string text;
    for (auto _ : state) {
        text.resize(size_t(FileSize(QuadFile())) * 2);
        char* at = text.data();
        auto point = [&](const char* key, const Point3& p) {
            for (const char* k = key; *k; ++k) *at++ = *k;
            at = std::to_chars(at, at + 16, p.x).ptr;
            *at++ = ' ';
            at = std::to_chars(at, at + 16, p.y).ptr;
            *at++ = ' ';
            at = std::to_chars(at, at + 16, p.z).ptr;
            *at++ = '\n';
        };
        for (int i = 0; i < mm.numv; ++i) point("v ", mm.P(i));
        for (int i = 0; i < map.numv; ++i) point("vt ", map.v[i]);
        for (int j = 0; j < mm.numf; ++j) {
            *at++ = 'f';
            for (int c = 0; c < mm.F(j)->deg; ++c) {
                *at++ = ' ';
                at = std::to_chars(at, at + 12, mm.F(j)->vtx[c] + 1).ptr;
                *at++ = '/';
                at = std::to_chars(at, at + 12, map.F(j)->tv[c] + 1).ptr;
            }
            *at++ = '\n';
        }
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        const DWORD size = DWORD(at - text.data());
        if (!WriteFile(file, text.data(), size, &written, nullptr) || written != size)
            state.SkipWithError("write");
        CloseHandle(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    DeleteFileA(path.c_str());
}

void BM_ExportObj(benchmark::State& state) {
    INode* grid = Grid();
    const std::string path = TempPath("tavrin_bench_export.obj");
    ObjExportOptions options;
    options.channel = 1;
    options.progress = false;
    for (auto _ : state) {
        const ObjExportResult r = ExportObj(grid, 0, path, options);
        if (!r.ok) state.SkipWithError(r.error.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    DeleteFileA(path.c_str());
}

// The user's job, run as a process of its own: its time, and its peak memory per face.
void BM_HostMapFromUV(benchmark::State& state) {
    const std::string out = TempPath("tavrin_bench_mapped.obj");
    std::string command = "\"" + automation::ExecutableDir() + "\\host.exe\" map --model \"" +
                          QuadFile() + "\" --from-uv --size 1 1 1 --out \"" + out + "\"";
    for (auto _ : state) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = startup.hStdOutput = startup.hStdInput = INVALID_HANDLE_VALUE;
        PROCESS_INFORMATION process{};
        size_t peak = 0;
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            state.SkipWithError("host.exe cannot be started");
            break;
        }
        // Asked while the job runs: the high-water mark is gone with the process.
        do {
            PROCESS_MEMORY_COUNTERS memory{};
            memory.cb = sizeof memory;
            if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
                peak = std::max(peak, size_t(memory.PeakWorkingSetSize));
        } while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT);
        DWORD status = 1;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (status != 0) state.SkipWithError("host map failed");
        state.counters["peak_bytes_per_face"] = double(peak) / kQuads;
    }
    DeleteFileA(out.c_str());
}

BENCHMARK(BM_ImportBaseline_ReadAndParseNumbers)->Apply(Min);
// Threads that parse: 0 is the reader's own choice for the machine.
BENCHMARK(BM_ReadObjFile)->Apply(Min)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(0);
BENCHMARK(BM_ImportObj)->Apply(Min)->Arg(1)->Arg(0);
BENCHMARK(BM_ExportBaseline_FormatAndWriteOneBlock)->Apply(Min);
BENCHMARK(BM_ExportObj)->Apply(Min);
BENCHMARK(BM_HostMapFromUV)->Apply(Min)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
