// What a face costs as models grow from ten thousand to four million quads: the modifier's
// evaluation alone, and the whole `host map --model M.obj --from-uv --size 1 1 1 --out O.obj`
// job (import, evaluation, export) run in-process through RunMapCommand. Each is beside a
// baseline of the same sizes: for the evaluation, the positions through one transform into a
// UVW list and the corners into one array on the host heap; for the job, reading the same
// file, parsing its numbers and writing as many bytes back. items_per_second counts faces;
// time_per_face is its inverse.
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/tavrin_object.h"
#include "host/app/map_command.h"
#include "host/testkit/plugins.h"
#include "modifier/tavrin_modifier.h"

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

PolyObject* QuadGrid(const Grid& g) {
    PolyObject* obj = CreateEditablePolyObject();
    MNMesh& mm = obj->mm;
    const int row = g.cols + 1;
    mm.setNumVerts(g.Verts());
    for (int i = 0; i < mm.numv; ++i)
        mm.P(i) = Point3(float(i % row) / g.cols - 0.5f, float(i / row) / g.rows - 0.5f, 0.0f);
    mm.setNumFaces(g.Faces());
    for (int j = 0; j < mm.numf; ++j) {
        const int v = (j / g.cols) * row + j % g.cols;
        const int corners[4] = {v, v + 1, v + row + 1, v + row};
        mm.F(j)->MakePoly(4, corners);
    }
    return obj;
}

// A frame of 1 x 1 x 1, turned and moved; a picked grid moved too; and a node of a copy of the
// grid whose stack holds the modifier.
struct MappedScene {
    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
    INode* pickedNode = nullptr;
    INode* mappedNode = nullptr;
    TavrinModifier* mod = nullptr;
    int verts = 0;

    explicit MappedScene(const Grid& g) : verts(g.Verts()) {
        testkit::ProjectPlugins();
        ResetScene();
        Interface* ip = GetCOREInterface();
        frame = static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
        frame->SetWidth(0, 1.0f);
        frame->SetLength(0, 1.0f);
        frame->SetHeight(0, 1.0f);
        frameNode = ip->CreateObjectNode(frame);
        Matrix3 frameTM = RotateZMatrix(0.5f) * TransMatrix(Point3(1, 2, 3));
        frameNode->SetNodeTM(0, frameTM);
        pickedNode = ip->CreateObjectNode(QuadGrid(g));
        Matrix3 pickedTM = TransMatrix(Point3(1, 2, 3));
        pickedNode->SetNodeTM(0, pickedTM);
        frame->SetUVWMesh(0, pickedNode);
        mod = static_cast<TavrinModifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
        mod->pblock->SetValue(uvw_frame, 0, frameNode);
        mappedNode = ip->CreateObjectNode(QuadGrid(g));
        mappedNode->AddModifier(mod);
    }
    ~MappedScene() { ResetScene(); }

    Matrix3 PickedToFrame() {
        return pickedNode->GetObjTMAfterWSM(0) * Inverse(frameNode->GetObjTMAfterWSM(0));
    }

    // True when an evaluation wrote one map vertex per picked vertex into channel 1.
    bool Mapped() {
        MNMesh& mm = static_cast<PolyObject*>(mappedNode->EvalWorldState(0).obj)->mm;
        return mm.MNum() > 1 && mm.M(1)->VNum() == verts;
    }
};

// One scene at a time: the one of the size asked for last.
std::unique_ptr<MappedScene>& CurrentScene() {
    static std::unique_ptr<MappedScene> scene;
    return scene;
}

MappedScene& SceneOf(int faces) {
    std::unique_ptr<MappedScene>& scene = CurrentScene();
    static int made = 0;
    if (!scene || made != faces) {
        scene.reset();
        scene = std::make_unique<MappedScene>(GridOf(faces));
        made = faces;
    }
    return *scene;
}

void BM_EvaluationBaseline(benchmark::State& state) {
    const int faces = int(state.range(0));
    MappedScene& scene = SceneOf(faces);
    MNMesh& mm = static_cast<PolyObject*>(scene.pickedNode->GetObjectRef())->mm;
    const Matrix3 tm = scene.PickedToFrame();
    for (auto _ : state) {
        Tab<Point3> uvws;
        Tab<int> indices;
        uvws.SetCount(mm.numv);
        indices.SetCount(mm.numf * 4);
        Point3* out = uvws.Addr(0);
        for (int i = 0; i < mm.numv; ++i) {
            const Point3 q = mm.v[i].p * tm;
            out[i] = Point3(q.x + 0.5f, q.y + 0.5f, q.z);
        }
        int* to = indices.Addr(0);
        for (int j = 0; j < mm.numf; ++j, to += 4)
            for (int k = 0; k < 4; ++k) to[k] = mm.f[j].vtx[k];
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    PerFace(state, faces);
}

// One EvalWorldState from scratch: a change of the modifier drops the node's cached state.
void BM_Evaluation(benchmark::State& state) {
    const int faces = int(state.range(0));
    MappedScene& scene = SceneOf(faces);
    if (!scene.Mapped()) {
        state.SkipWithError("the modifier wrote no mapping");
        return;
    }
    for (auto _ : state) {
        scene.mod->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        benchmark::DoNotOptimize(scene.mappedNode->EvalWorldState(0).obj);
    }
    PerFace(state, faces);
}

// --- The job ---

std::string TempPath(const std::string& name) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + name;
}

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
    FILE* out = std::fopen(path.c_str(), "wb");
    std::vector<char> text(size_t(8) << 20);
    size_t used = 0;
    auto flush = [&](size_t room) {
        if (text.size() - used >= room) return;
        std::fwrite(text.data(), 1, used, out);
        used = 0;
    };
    auto put = [&](const char* s) {
        const size_t n = std::strlen(s);
        std::memcpy(text.data() + used, s, n);
        used += n;
    };
    auto number = [&](double v) {
        used = size_t(std::to_chars(text.data() + used, text.data() + text.size(), v,
                                    std::chars_format::fixed, 6)
                          .ptr -
                      text.data());
    };
    const int row = g.cols + 1;
    for (int y = 0; y <= g.rows; ++y)
        for (int x = 0; x <= g.cols; ++x) {
            flush(128);
            put("v ");
            number(x * 3.7 / g.cols - 1.3);
            put(" ");
            number(y * 2.1 / g.rows + 0.4);
            put(" ");
            number(((x * 7 + y * 3) % 101) * 0.0025 - 0.125);
            put("\n");
        }
    for (int y = 0; y <= g.rows; ++y)
        for (int x = 0; x <= g.cols; ++x) {
            flush(128);
            put("vt ");
            number(double(x) / g.cols);
            put(" ");
            number(double(y) / g.rows);
            put("\n");
        }
    flush(128);
    put("usemtl grid\ns 1\n");
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x) {
            flush(128);
            const int a = y * row + x + 1, c[4] = {a, a + 1, a + row + 1, a + row};
            put("f");
            for (int k : c) {
                put(" ");
                used = size_t(std::to_chars(text.data() + used, text.data() + text.size(), k).ptr -
                              text.data());
                put("/");
                used = size_t(std::to_chars(text.data() + used, text.data() + text.size(), k).ptr -
                              text.data());
            }
            put("\n");
        }
    std::fwrite(text.data(), 1, used, out);
    std::fclose(out);
    return made[faces] = path;
}

// The floats of v and vt lines and the integers of f lines.
double ParseNumbers(const char* p, const char* end) {
    double sum = 0;
    while (p < end) {
        const char* line = p;
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = feed ? feed : end;
        p = feed ? feed + 1 : end;
        if (line[0] == 'v') {
            for (const char* q = line + (line[1] == 't' ? 2 : 1); q < stop;) {
                while (q < stop && *q == ' ') ++q;
                if (q >= stop) break;
                float value;
                q = fast_float::from_chars(q, stop, value).ptr;
                sum += value;
            }
        } else if (line[0] == 'f') {
            for (const char* q = line + 1; q < stop;) {
                while (q < stop && (*q == ' ' || *q == '/')) ++q;
                if (q >= stop) break;
                int value = 0;
                q = std::from_chars(q, stop, value).ptr;
                sum += value;
            }
        }
    }
    return sum;
}

// Reads the model in blocks, parses every number of it, and writes each block to the output:
// the least any job that reads this file and writes one as large does.
void BM_JobBaseline(benchmark::State& state) {
    const int faces = int(state.range(0));
    CurrentScene().reset();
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
        double sum = 0;
        size_t kept = 0;  // a line cut by the end of the block before
        for (DWORD got = 1; got > 0;) {
            if (!ReadFile(in, buffer.data() + kept, DWORD(buffer.size() - kept), &got, nullptr))
                state.SkipWithError("read");
            const char* end = buffer.data() + kept + got;
            const char* whole = end;
            while (got > 0 && whole > buffer.data() && whole[-1] != '\n') --whole;
            sum += ParseNumbers(buffer.data(), whole);
            DWORD written = 0;
            WriteFile(to, buffer.data(), DWORD(whole - buffer.data()), &written, nullptr);
            kept = size_t(end - whole);
            std::memmove(buffer.data(), whole, kept);
        }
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
    CurrentScene().reset();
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

// The least of the repetitions, beside the median that the library reports.
double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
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
                ->ComputeStatistics("min", Min)
                ->Arg(faces);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    CurrentScene().reset();
    for (const std::string& path : Written()) DeleteFileA(path.c_str());
    benchmark::Shutdown();
    return 0;
}
