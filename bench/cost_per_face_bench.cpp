// What a face costs as models grow from ten thousand to four million quads: the modifier's
// evaluation alone, and the whole `host map --model M.obj --from-uv --size 1 1 1 --out O.obj`
// job (import, evaluation, export) run in-process through RunMapCommand. Each is beside a
// baseline of the same sizes: for the evaluation, the positions through one transform into a
// UVW list and the corners into one array on the host heap; for the job, reading the same
// file, parsing its numbers and writing as many bytes back. items_per_second counts faces;
// time_per_face is its inverse.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/obj_files.h"
#include "bench/scenes.h"
#include "host/app/map_command.h"

namespace {

// The grids: columns x rows of quads, square where the count allows.
struct Grid {
    int cols, rows;
    int Faces() const { return cols * rows; }
    int Verts() const { return (cols + 1) * (rows + 1); }
};

Grid GridOf(int faces) {
    switch (faces) {
        case 10000:
            return {100, 100};
        case 100000:
            return {400, 250};
        case 1000000:
            return {1000, 1000};
        default:
            return {2000, 2000};
    }
}

constexpr int kSizes[] = {10000, 100000, 1000000, 4000000};

void PerFace(benchmark::State& state, int faces) {
    state.SetItemsProcessed(int64_t(state.iterations()) * faces);
    // Faces per second, inverted: the time of one face.
    state.counters["time_per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// --- The evaluation ---

// One scene at a time: the one of the size asked for last.
std::unique_ptr<MappedScene>& CurrentScene() {
    static std::unique_ptr<MappedScene> scene;
    return scene;
}

// Clears the scene, and with it the memory of the last size's meshes.
void DropScene() {
    CurrentScene().reset();
    ResetScene();
}

MappedScene& SceneOf(int faces) {
    std::unique_ptr<MappedScene>& scene = CurrentScene();
    static int made = 0;
    if (!scene || made != faces) {
        DropScene();
        const Grid g = GridOf(faces);
        scene = std::make_unique<MappedScene>(QuadGrid(g.cols, g.rows), QuadGrid(g.cols, g.rows));
        made = faces;
    }
    return *scene;
}

void BM_EvaluationBaseline(benchmark::State& state) {
    const int faces = int(state.range(0));
    MappedScene& scene = SceneOf(faces);
    MNMesh& mm = static_cast<PolyObject*>(scene.pickedNode->GetObjectRef())->mm;
    const Matrix3 tm = scene.PickedToFrame();
    for (auto _ : state)
        MapBaseline(
            mm.numv, mm.numf, 4, tm, 1, [&](int i) { return mm.v[i].p; },
            [&](int j, int* to) {
                for (int k = 0; k < 4; ++k) to[k] = mm.f[j].vtx[k];
            });
    PerFace(state, faces);
}

// One EvalWorldState from scratch: a change of the modifier drops the node's cached state.
void BM_Evaluation(benchmark::State& state) {
    const int faces = int(state.range(0));
    MappedScene& scene = SceneOf(faces);
    if (!scene.Mapped(GridOf(faces).Verts())) {
        state.SkipWithError("the modifier wrote no mapping");
        return;
    }
    for (auto _ : state) scene.Evaluate();
    PerFace(state, faces);
}

// --- The job ---

// Every file this program wrote, deleted when it ends.
std::vector<std::string>& Written() {
    static std::vector<std::string> files;
    return files;
}

std::string OutputPath(int faces) {
    const std::string path = TempPath("tavrin_cost_" + std::to_string(faces) + "_out.obj");
    Written().push_back(path);
    return path;
}

// A grid of quads with a texture coordinate per vertex, six decimals as a modelling program
// writes them: made once per size.
const std::string& ModelFile(int faces) {
    static std::map<int, std::string> made;
    auto found = made.find(faces);
    if (found != made.end()) return found->second;
    const Grid g = GridOf(faces);
    const std::string path = TempPath("tavrin_cost_" + std::to_string(faces) + ".obj");
    Written().push_back(path);
    if (!WriteQuadObj(path, g.cols, g.rows))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return made[faces] = path;
}

// Reads the model in blocks, parses every number of it, and writes each block to the output:
// the least any job that reads this file and writes one as large does.
void BM_JobBaseline(benchmark::State& state) {
    const int faces = int(state.range(0));
    DropScene();
    const std::string& model = ModelFile(faces);
    const std::string out = OutputPath(faces);
    std::vector<char> buffer(size_t(4) << 20);
    for (auto _ : state) {
        HANDLE in = CreateFileA(model.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        HANDLE to = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (in == INVALID_HANDLE_VALUE || to == INVALID_HANDLE_VALUE) {
            state.SkipWithError("cannot open the model or the output");
            break;
        }
        const double sum =
            ParseFileInBlocks(state, in, buffer, [to](const char* begin, const char* end) {
                DWORD written = 0;
                WriteFile(to, begin, DWORD(end - begin), &written, nullptr);
            });
        CloseHandle(in);
        CloseHandle(to);
        benchmark::DoNotOptimize(sum);
    }
    PerFace(state, faces);
}

// Standard output and error of the job go to a file while it runs, as a user's shell would
// take them; the file is shown when the job fails.
class CapturedOutput {
public:
    CapturedOutput() : path(TempPath("tavrin_cost_job.log")) {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut = _dup(1);
        savedErr = _dup(2);
        const int log = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
        _dup2(log, 1);
        _dup2(log, 2);
        _close(log);
    }
    ~CapturedOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        _dup2(savedOut, 1);
        _dup2(savedErr, 2);
        _close(savedOut);
        _close(savedErr);
        DeleteFileA(path.c_str());
    }
    std::string Text() {
        std::fflush(stdout);
        std::fflush(stderr);
        std::string text;
        if (FILE* in = std::fopen(path.c_str(), "rb")) {
            char block[4096];
            for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
            std::fclose(in);
        }
        return text;
    }

private:
    std::string path;
    int savedOut = -1, savedErr = -1;
};

// The whole job, as `host map --model M.obj --from-uv --size 1 1 1 --out O.obj` runs it; the
// scene it leaves is cleared outside the timing.
void BM_Job(benchmark::State& state) {
    const int faces = int(state.range(0));
    DropScene();
    MapOptions options;
    options.model = ModelFile(faces);
    options.fromUV = true;
    options.out = OutputPath(faces);
    for (auto _ : state) {
        int status;
        std::string said;
        {
            CapturedOutput captured;
            status = RunMapCommand(options);
            if (status != 0) said = captured.Text();
        }
        state.PauseTiming();
        ResetScene();
        state.ResumeTiming();
        if (status != 0) {
            state.SkipWithError(("host map failed: " + said).c_str());
            break;
        }
    }
    PerFace(state, faces);
}

}  // namespace

int main(int argc, char** argv) {
    // Size by size: the evaluation's scene, then the job's file, are made once for each.
    for (int faces : kSizes) {
        for (auto [name, run] :
             {std::pair{"BM_EvaluationBaseline", BM_EvaluationBaseline},
              std::pair{"BM_Evaluation", BM_Evaluation},
              std::pair{"BM_JobBaseline", BM_JobBaseline}, std::pair{"BM_Job", BM_Job}})
            benchmark::RegisterBenchmark(name, run)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ArgName("faces")
                ->ComputeStatistics("min", Least)
                ->Arg(faces);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    DropScene();
    for (const std::string& path : Written()) DeleteFileA(path.c_str());
    benchmark::Shutdown();
    return 0;
}
