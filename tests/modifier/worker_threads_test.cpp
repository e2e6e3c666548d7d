#include <gtest/gtest.h>

#include <cstring>

#include "map_channel_fixture.h"
#include "tests/extraction/thread_pool_probe.h"
#include "tests/support/case_name.h"
#include "tests/support/thread_setting.h"

// The channel a node's evaluation writes is the same bit for bit on one thread as on many.

namespace {

class MapChannelThreads : public MapChannelTest {};

struct Grid {
    std::vector<Point3> verts;
    std::vector<Corners> quads;
};

Grid MakeGrid(int side, float skew) {
    Grid g;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            g.verts.push_back(
                Point3(0.0041f * x - 0.5f + skew * y, 0.0037f * y - 0.4f, 0.001f * ((x * 7) % 5)));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * (side + 1) + x;
            g.quads.push_back({a, a + 1, a + side + 2, a + side + 1});
        }
    return g;
}

TriObject* Triangulated(const Grid& g) {
    std::vector<std::array<int, 3>> tris;
    for (const Corners& q : g.quads) {
        tris.push_back({{q[0], q[1], q[2]}});
        tris.push_back({{q[0], q[2], q[3]}});
    }
    return NewTriObject(g.verts, tris);
}

// Channel 1 of the node's evaluated object, as bytes: its vertices, then each face's corners.
std::vector<unsigned char> ChannelOneBytes(INode* node) {
    std::vector<unsigned char> bytes;
    auto add = [&bytes](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    Object* obj = node->EvalWorldState(0).obj;
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& m = static_cast<TriObject*>(obj)->mesh;
        if (!m.mapSupport(1)) return bytes;
        add(m.mapVerts(1), sizeof(UVVert) * m.getNumMapVerts(1));
        add(m.mapFaces(1), sizeof(TVFace) * m.getNumMapFaces(1));
    } else {
        MNMesh& m = static_cast<PolyObject*>(obj)->mm;
        if (m.MNum() < 2) return bytes;
        MNMap& map = *m.M(1);
        add(map.v, sizeof(UVVert) * map.VNum());
        for (int j = 0; j < map.FNum(); ++j) add(map.F(j)->tv, sizeof(int) * map.F(j)->deg);
    }
    return bytes;
}

struct ThreadKindCase {
    const char* name;
    Object* (*make)(const Grid& g);
};

const ThreadKindCase kThreadKinds[] = {
    {"quads", [](const Grid& g) { return static_cast<Object*>(NewPolyObject(g.verts, g.quads)); }},
    {"triangles", [](const Grid& g) { return static_cast<Object*>(Triangulated(g)); }},
};

class MapChannelThreadsOf : public MapChannelThreads,
                            public testing::WithParamInterface<ThreadKindCase> {};

TEST_P(MapChannelThreadsOf, OneThreadWritesTheChannelManyWriteBitForBit) {
    const Grid picked = MakeGrid(150, 0.0002f), base = MakeGrid(150, 0.0f);
    PickMesh(GetParam().make(picked));
    UseMapChannel(1);
    INode* node = core()->CreateObjectNode(GetParam().make(base));
    node->AddModifier(mod);
    ThreadSetting setting(1);
    const std::vector<unsigned char> one = ChannelOneBytes(node);
    ASSERT_GT(one.size(), sizeof(UVVert) * picked.verts.size());
    for (int threads : {2, 4, 0}) {
        SCOPED_TRACE(threads);
        setting.Set(threads);
        mod->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        EXPECT_TRUE(ChannelOneBytes(node) == one);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MapChannelThreadsOf, testing::ValuesIn(kThreadKinds), ByCaseName());

// With no setting an evaluation runs on the host's thread alone: neither plug-in hands work to
// the thread pool, and no pool thread runs any; the channel is the same as with worker threads.
TEST_F(MapChannelThreads, ByDefaultAnEvaluationRunsOnTheCallingThreadAlone) {
    const Grid picked = MakeGrid(150, 0.0002f), base = MakeGrid(150, 0.0f);
    PickMesh(NewPolyObject(picked.verts, picked.quads));
    UseMapChannel(1);
    INode* node = core()->CreateObjectNode(NewPolyObject(base.verts, base.quads));
    node->AddModifier(mod);
    ThreadSetting setting(-1);
    ThreadPoolProbe probe({"tavrin.dlo", "tavrinmod.dlm"});
    ASSERT_EQ(probe.Modules(), 2u);

    const std::vector<unsigned char> alone = ChannelOneBytes(node);
    ASSERT_GT(alone.size(), sizeof(UVVert) * picked.verts.size());
    EXPECT_EQ(probe.WorkCreated(), 0);
    EXPECT_TRUE(probe.Threads().empty());

    setting.Set(4);
    mod->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_TRUE(ChannelOneBytes(node) == alone);
    EXPECT_GT(probe.WorkCreated(), 0) << "the probe sees the work of an opted-in count";
}

// The corner check looks at the records in chunks side by side: a difference in a late chunk
// stops the write as one in the first would, and a polygon of more than four corners there
// gets room for them in the channel.
TEST_F(MapChannelThreads, ACornerCountLateInALargeMeshIsCheckedAndKept) {
    const Grid grid = MakeGrid(150, 0.0f);
    const int late = static_cast<int>(grid.quads.size()) - 10;  // well past the first chunk
    std::vector<Corners> pentagon = grid.quads;
    pentagon[late].push_back(grid.quads[late][0] + 2);
    std::vector<Corners> triangle = grid.quads;
    triangle[late].pop_back();
    ThreadSetting setting(0);

    // The picked copy has a pentagon where the object has a quad.
    PickMesh(NewPolyObject(grid.verts, pentagon));
    UseMapChannel(1);
    PolyObject* quads = Target(NewPolyObject(grid.verts, grid.quads));
    automation::ModalResponder responder;
    responder.Expect(automation::ModalAnswer::Press(IDOK));
    ApplyWritingNothing(quads);
    ASSERT_EQ(responder.Seen().size(), 1u);
    ExpectMismatchBox(responder.Seen()[0]);
    core()->DeleteNode(targetNode);

    // Both have the pentagon: it is written with its five corners, and so is every quad.
    PolyObject* same = Target(NewPolyObject(grid.verts, pentagon));
    Apply(same);
    MNMap* map = same->GetMesh().M(1);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->FNum(), static_cast<int>(pentagon.size()));
    int wrong = 0;
    for (int j = 0; j < map->FNum(); ++j) {
        const Corners& c = pentagon[static_cast<size_t>(j)];
        bool ok = map->F(j)->deg == static_cast<int>(c.size());
        for (size_t k = 0; ok && k < c.size(); ++k) ok = map->F(j)->tv[k] == c[k];
        wrong += !ok;
    }
    EXPECT_EQ(wrong, 0);
    core()->DeleteNode(targetNode);

    // The picked copy has a triangle there: the object's quad does not match it either.
    PickMesh(NewPolyObject(grid.verts, triangle));
    PolyObject* again = Target(NewPolyObject(grid.verts, grid.quads));
    responder.Expect(automation::ModalAnswer::Press(IDOK));
    ApplyWritingNothing(again);
    EXPECT_EQ(responder.Seen().size(), 2u);
}

}  // namespace
