/*
 * Times the phases of mapping a grid of quads through a frame and prints the mean milliseconds of
 * each. The scene is a frame, a picked grid and a second grid whose stack holds the modifier. Each
 * round first runs the steps by hand on a clone, then has the node evaluate itself, so the parts
 * can be set beside the whole. The arguments are a thread count, then optionally a thread count
 * and number of evaluations to run beforehand.
 */
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <vector>
#include "core/tavrin_object.h"
#include "core/uvw_lists.h"
#include "host/testkit/plugins.h"
#include "modifier/tavrin_modifier.h"
#include "hostsdk/worker_threads.h"
#include <string>
// 316 x 316 cells make 99,856 quads over 317 x 317 = 100,489 vertices.
constexpr int kCells = 316, kSide = kCells + 1;
static double Now() { LARGE_INTEGER c, f; QueryPerformanceCounter(&c); QueryPerformanceFrequency(&f); return 1000.0 * c.QuadPart / f.QuadPart; }
int main(int argc, char** argv) {
    testkit::ProjectPlugins();
    Interface* ip = GetCOREInterface();
    int n = argc > 1 ? atoi(argv[1]) : 0;
    std::string ini = std::string(ip->GetDir(APP_PLUGCFG_DIR)) + "\\Tavrin.ini";
    CreateDirectoryA(ip->GetDir(APP_PLUGCFG_DIR), nullptr);
    // For 0 the null value deletes the key, so the ini then holds no thread count.
    WritePrivateProfileStringA("Tavrin", "Threads", n ? std::to_string(n).c_str() : nullptr, ini.c_str());
    HostSetWorkerThreads(n);
    auto grid = [] {
        PolyObject* obj = CreateEditablePolyObject();
        MNMesh& mm = obj->mm;
        mm.setNumVerts(kSide * kSide);
        for (int i = 0; i < mm.numv; ++i) mm.P(i) = Point3(float(i % kSide) / kCells - 0.5f, float(i / kSide) / kCells - 0.5f, 0.0f);
        mm.setNumFaces(kCells * kCells);
        // Cell 317 is row 1, column 1: v = 317 + 1 = 318, with corners 318, 319, 636, 635.
        for (int j = 0; j < mm.numf; ++j) { int v = (j / kCells) * kSide + j % kCells; int c[4] = {v, v + 1, v + kSide + 1, v + kSide}; mm.F(j)->MakePoly(4, c); }
        return obj; };
    auto* frame = static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
    frame->SetWidth(0, 1); frame->SetLength(0, 1); frame->SetHeight(0, 1);
    INode* fn = ip->CreateObjectNode(frame);
    INode* pn = ip->CreateObjectNode(grid());
    frame->SetUVWMesh(0, pn);
    auto* mod = static_cast<TavrinModifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
    mod->pblock->SetValue(uvw_frame, 0, fn);
    INode* mn = ip->CreateObjectNode(grid());
    mn->AddModifier(mod);
    Object* base = mn->GetObjectRef();
    ModContext mc;
    double t[8] = {};
    const int reps = 10;
    auto setThreads = [&](int k) {
        WritePrivateProfileStringA("Tavrin", "Threads", k ? std::to_string(k).c_str() : nullptr, ini.c_str());
        HostSetWorkerThreads(k);
    };
    // Without a second argument -1 skips the early evaluations; 0 still runs them, with the
    // Threads key removed.
    int pre = argc > 2 ? atoi(argv[2]) : -1;
    if (pre >= 0) {
        setThreads(pre);
        for (int r = 0; r < (argc > 3 ? atoi(argv[3]) : 5); ++r) { mod->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); mn->EvalWorldState(0); }
        setThreads(n);
    }
    {
        std::vector<int*> bl(1000000);
        for (int r = 0; r < 3; ++r) {
            double a = Now();
            // Writing the first and last int touches both ends of each 16-byte block.
            for (int i = 0; i < 1000000; ++i) { bl[i] = (int*)HostMalloc(16); bl[i][0] = i; bl[i][3] = i; }
            double b = Now();
            for (int i = 0; i < 1000000; ++i) HostFree(bl[i]);
            double c = Now();
            printf("heap alone: alloc %.2f free %.2f\n", b - a, c - b);
        }
    }
    { PROCESS_MEMORY_COUNTERS pmc; GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc); printf("private %zu MB\n", pmc.PagefileUsage >> 20); }
    // The first two rounds are run but not counted, which leaves exactly `reps` in the sums.
    for (int r = 0; r < reps + 2; ++r) {
        double a = Now();
        // Every round needs a new clone, as the one before was handed to the modifier and then
        // deleted.
        Object* copy = static_cast<Object*>(CloneRefHierarchy(base));
        double b = Now();
        Tab<Point3> uvws; Tab<UVWFace> faces;
        frame->GetUVWs(uvws, faces, fn->GetObjTMAfterWSM(0), 0);
        double c = Now();
        ReleaseUVWLists(uvws, faces);
        double d = Now();
        ObjectState os(copy);
        mod->ModifyObject(0, mc, &os, mn);
        double e = Now();
        os.obj->DeleteThis();
        double f = Now();
        // Drops the node's cached state, without which the evaluation would have nothing to redo.
        mod->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        mn->EvalWorldState(0);
        double g = Now();
        if (r >= 2) { t[0] += b - a; t[1] += c - b; t[2] += d - c; t[3] += e - d; t[4] += f - e; t[5] += g - f; }
    }
    printf("clone %.2f  getuvws %.2f  release %.2f  modify %.2f  delete %.2f  eval %.2f\n",
           t[0] / reps, t[1] / reps, t[2] / reps, t[3] / reps, t[4] / reps, t[5] / reps);
}
