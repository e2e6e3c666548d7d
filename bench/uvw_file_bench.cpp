// Writing and reading a UVW file of a million quads over a million vertices, beside a baseline
// that moves the same number of bytes as one block through the same C run-time streams.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "uvwfile/uvw_file.h"

namespace {

constexpr int kVertexCount = 1000000;
constexpr int kQuadCount = 1000000;

struct QuadFile : UVWFileTables {
    size_t bytes = 0;

    QuadFile() {
        verts.SetCount(kVertexCount);
        for (int i = 0; i < kVertexCount; ++i)
            verts[i] = {Point3(i * 1e-6f, 1.0f - i * 1e-6f, 0.0f), 0.0f, 0};
        faces.SetCount(kQuadCount);
        for (int f = 0; f < kQuadCount; ++f) {
            UVW_TVFaceClass& face = faces[f];
            face = {4, AllocUVWIndices(4), f, f % 7, 0, AllocUVWIndices(4)};
            for (int c = 0; c < 4; ++c) {
                face.tvIndices[c] = (f + c) % kVertexCount;
                face.spareIndices[c] = 0;
            }
        }
        bytes = 16 + 20 * size_t(kVertexCount) + 48 * size_t(kQuadCount);
    }
};

const QuadFile& Quads() {
    static const QuadFile quads;
    return quads;
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

const std::string& UVWPath() {
    static const std::string path = [] {
        const std::string p = TempPath("tavrin_bench_quads.uvw");
        FILE* out = std::fopen(p.c_str(), "wb");
        WriteUVWFile(out, Quads().verts, Quads().faces);
        std::fclose(out);
        return p;
    }();
    return path;
}

const std::string& BlockPath() {
    static const std::string path = [] {
        const std::string p = TempPath("tavrin_bench_block.bin");
        const std::vector<unsigned char> block(Quads().bytes, 0x5A);
        FILE* out = std::fopen(p.c_str(), "wb");
        std::fwrite(block.data(), 1, block.size(), out);
        std::fclose(out);
        return p;
    }();
    return path;
}

void BM_WriteUVWFile(benchmark::State& state) {
    const QuadFile& quads = Quads();
    const std::string path = TempPath("tavrin_bench_write.uvw");
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || !WriteUVWFile(out, quads.verts, quads.faces)) state.SkipWithError("write");
        if (out) std::fclose(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(quads.bytes));
    std::remove(path.c_str());
}

void BM_WriteBlockBaseline(benchmark::State& state) {
    const std::vector<unsigned char> block(Quads().bytes, 0x5A);
    const std::string path = TempPath("tavrin_bench_write.bin");
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(block.data(), 1, block.size(), out) != block.size())
            state.SkipWithError("write");
        if (out) std::fclose(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
    std::remove(path.c_str());
}

void BM_ReadUVWFile(benchmark::State& state) {
    const std::string& path = UVWPath();
    for (auto _ : state) {
        UVWFileTables read;
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in || !ReadUVWFile(in, read.verts, read.faces)) state.SkipWithError("read");
        if (in) std::fclose(in);
        state.PauseTiming();
        read.Release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Quads().bytes));
}

// The host heap's part of the read: the two index arrays of each of a million quads, taken one
// by one into a face table as the reader takes them. Each is a record's own block, freed alone.
void BM_AllocFaceArrays(benchmark::State& state) {
    for (auto _ : state) {
        UVWFileTables arrays;
        arrays.faces.SetCount(kQuadCount);
        for (int f = 0; f < kQuadCount; ++f) {
            UVW_TVFaceClass& face = arrays.faces[f];
            face.degree = 4;
            face.tvIndices = AllocUVWIndices(4);
            face.spareIndices = AllocUVWIndices(4);
        }
        state.PauseTiming();
        arrays.Release();
        state.ResumeTiming();
    }
}

// The baseline reads into memory fresh from the host heap, as the reader's tables are: on a
// warm page cache, giving a million records their memory costs more than moving the bytes.
void BM_ReadBlockBaseline(benchmark::State& state) {
    const std::string& path = BlockPath();
    const size_t bytes = Quads().bytes;
    for (auto _ : state) {
        void* block = HostMalloc(bytes);
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in || std::fread(block, 1, bytes, in) != bytes) state.SkipWithError("read");
        if (in) std::fclose(in);
        state.PauseTiming();
        HostFree(block);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The stream alone: the same block read again and again into one warm buffer.
void BM_ReadBlockIntoWarmBuffer(benchmark::State& state) {
    const std::string& path = BlockPath();
    std::vector<unsigned char> block(Quads().bytes);
    for (auto _ : state) {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in || std::fread(block.data(), 1, block.size(), in) != block.size())
            state.SkipWithError("read");
        if (in) std::fclose(in);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
}

// Real time in milliseconds, and with repetitions their least beside the median. On this
// machine a process's memory-bound work runs at one of two speeds, chosen when it starts and
// kept while it lasts (two processes at once may differ), so the figures are compared within
// one run, and across runs by the least.
void Timed(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        });
}

BENCHMARK(BM_WriteBlockBaseline)->Apply(Timed);
BENCHMARK(BM_WriteUVWFile)->Apply(Timed);
BENCHMARK(BM_ReadBlockBaseline)->Apply(Timed);
BENCHMARK(BM_ReadBlockIntoWarmBuffer)->Apply(Timed);
BENCHMARK(BM_AllocFaceArrays)->Apply(Timed);
BENCHMARK(BM_ReadUVWFile)->Apply(Timed);

}  // namespace

BENCHMARK_MAIN();
