/*
 * Runs sizing calls on triangle, polygon and patch meshes while the heap refuses requests, and
 * compares a text snapshot and the live block count before and after. Each row of kCases pairs a
 * maker with a call; the test repeats the pair on a fresh object, granting one more request each
 * time, until the call succeeds. That way a failure is tried at each request the call makes, not
 * just the first. A second table asks for channels outside the valid range, and the last tests
 * cover the highest valid channel and Tab.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/modifier/channel_dump.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_heap.h"
#include "tests/support/mesh_builders.h"

// A sizing call that cannot have what it asks for (the heap is out of memory, or the channel is
// one no mesh has) says so and leaves the mesh as it was.

namespace {

// The snapshot to compare: counts, a little of each face, and the channels as text. An object that
// is neither a triangle nor a polygon object is cast to PatchObject, so no other kind may be
// passed.
std::string Geometry(Object* obj) {
    std::string s;
    auto add = [&s](const char* what, int n) { s += std::string(what) + std::to_string(n) + " "; };
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& m = static_cast<TriObject*>(obj)->mesh;
        add("verts ", m.numVerts);
        add("faces ", m.numFaces);
        for (int j = 0; j < m.numFaces; ++j) add("", static_cast<int>(m.faces[j].v[0]));
    } else if (obj->IsSubClassOf(polyObjectClassID)) {
        MNMesh& m = static_cast<PolyObject*>(obj)->mm;
        add("verts ", m.numv);
        add("faces ", m.numf);
        for (int j = 0; j < m.numf; ++j) add("deg ", m.F(j)->deg);
    } else {
        PatchMesh& m = static_cast<PatchObject*>(obj)->patch;
        add("verts ", m.numVerts);
        add("patches ", m.numPatches);
    }
    return s + "\n" + DumpChannels(obj);
}

TriObject* Triangles() {
    TriObject* obj = NewTriObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)},
                                  {{{0, 1, 2}}, {{2, 1, 0}}, {{1, 2, 0}}});
    // With a channel on, resizing the faces has to resize the map faces too, so a failure can come
    // between the two.
    obj->mesh.setMapSupport(1);
    return obj;
}

PolyObject* Polygons() {
    PolyObject* obj =
        NewPolyObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)},
                      {{0, 1, 2, 3}, {0, 2, 3}});
    MNMesh& mm = obj->mm;
    mm.SetMapNum(2);
    MNMap& map = *mm.M(1);
    map.ClearFlag(MN_DEAD);
    map.setNumVerts(4);
    map.setNumFaces(2);
    const int corners[4] = {3, 2, 1, 0};
    map.F(0)->MakePoly(4, corners);
    // Takes only the first three entries, giving the triangle map corners 3, 2, 1.
    map.F(1)->MakePoly(3, corners);
    return obj;
}

PatchObject* Patches() {
    PatchObject* obj = NewQuadAndTriPatchObject(1, 2);
    obj->patch.setMapSupport(1);
    return obj;
}

struct SizingCase {
    const char* name;
    // A plain function pointer, so it needs functions whose declared return type is Object*.
    Object* (*make)();
    // Makes the call; true when the call says, or the mesh shows, that it got what it asked.
    std::function<bool(Object*)> call;
};

Mesh& TriMesh(Object* obj) {
    return static_cast<TriObject*>(obj)->mesh;
}
MNMesh& PolyMesh(Object* obj) {
    return static_cast<PolyObject*>(obj)->mm;
}
PatchMesh& PatchesOf(Object* obj) {
    return static_cast<PatchObject*>(obj)->patch;
}
// A pointer to a function returning TriObject* does not convert to one returning Object*, so these
// wrappers do the upcast.
Object* MakeTriangles() {
    return Triangles();
}
Object* MakePolygons() {
    return Polygons();
}
Object* MakePatches() {
    return Patches();
}

// Nine corners are more than a face can hold in itself, so MakePoly has to ask the heap for a
// block.
const int kCorners[9] = {0, 1, 2, 3, 0, 1, 2, 3, 0};

const SizingCase kCases[] = {
    {"Mesh::setNumVerts", MakeTriangles,
     [](Object* o) { return TriMesh(o).setNumVerts(1000, TRUE) != FALSE; }},
    {"Mesh::setNumFaces with a channel on", MakeTriangles,
     [](Object* o) { return TriMesh(o).setNumFaces(1000, TRUE) != FALSE; }},
    {"Mesh::setMapSupport", MakeTriangles,
     [](Object* o) {
         // The outcome is read back from the mesh, since this row takes no result from the call
         // itself.
         TriMesh(o).setMapSupport(5);
         return TriMesh(o).mapSupport(5) != FALSE;
     }},
    {"Mesh::setNumMapVerts", MakeTriangles,
     [](Object* o) { return TriMesh(o).setNumMapVerts(1, 1000, TRUE) != FALSE; }},
    {"Mesh::setNumMapFaces", MakeTriangles,
     [](Object* o) { return TriMesh(o).setNumMapFaces(1, 1000, TRUE) != FALSE; }},
    {"MNMesh::setNumVerts", MakePolygons, [](Object* o) { return PolyMesh(o).setNumVerts(1000); }},
    {"MNMesh::setNumFaces", MakePolygons, [](Object* o) { return PolyMesh(o).setNumFaces(1000); }},
    {"MNMesh::SetMapNum", MakePolygons,
     [](Object* o) {
         PolyMesh(o).SetMapNum(10);
         return PolyMesh(o).MNum() == 10;
     }},
    {"MNMap::setNumVerts", MakePolygons,
     [](Object* o) { return PolyMesh(o).M(1)->setNumVerts(1000); }},
    {"MNMap::setNumFaces", MakePolygons,
     [](Object* o) { return PolyMesh(o).M(1)->setNumFaces(1000); }},
    {"MNMapFace::SetAlloc", MakePolygons,
     [](Object* o) { return PolyMesh(o).M(1)->F(0)->SetAlloc(9); }},
    {"MNMapFace::MakePoly", MakePolygons,
     [](Object* o) {
         // Success shows in the degree: a refused call must leave the four corners the face had.
         PolyMesh(o).M(1)->F(0)->MakePoly(9, kCorners);
         return PolyMesh(o).M(1)->F(0)->deg == 9;
     }},
    {"MNFace::MakePoly", MakePolygons,
     [](Object* o) {
         PolyMesh(o).F(1)->MakePoly(9, kCorners);
         return PolyMesh(o).F(1)->deg == 9;
     }},
    {"PatchMesh::setMapSupport", MakePatches,
     [](Object* o) {
         PatchesOf(o).setMapSupport(4);
         return PatchesOf(o).getMapSupport(4) != FALSE;
     }},
    {"PatchMesh::setNumMapVerts", MakePatches,
     [](Object* o) { return PatchesOf(o).setNumMapVerts(1, 1000, TRUE) != FALSE; }},
    {"PatchMesh::setNumPatches with a channel on", MakePatches,
     [](Object* o) { return PatchesOf(o).setNumPatches(10, TRUE) != FALSE; }},
};

class SizingCall : public testing::TestWithParam<SizingCase> {};

TEST_P(SizingCall, TheHeapCannotServeSaysSoAndChangesNothing) {
    const SizingCase& c = GetParam();
    int refused = 0;
    // The heap grants ever more requests until the call gets all it needs.
    for (long granted = 0;; ++granted) {
        // A new object for each round, so that an earlier attempt cannot have left room that makes
        // the next one easier.
        Object* obj = c.make();
        const std::string before = Geometry(obj);
        const size_t blocks = HostHeapLiveBlocks();
        bool got;
        {
            // The limit lasts for this inner scope only; the snapshots, the messages and
            // DeleteThis run with the heap working normally.
            HeapRunsOutAfter runsOut(granted);
            got = c.call(obj);
        }
        if (!got) {
            // A call that makes three requests is refused with 0, 1 and 2 granted and succeeds
            // with 3, so refused ends at 3.
            ++refused;
            EXPECT_EQ(Geometry(obj), before) << "after " << granted << " requests";
            // Blocks obtained before the refusal must have been given back, or the count would be
            // higher.
            EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "after " << granted << " requests";
        }
        obj->DeleteThis();
        // Leaves only after the object is deleted, so the successful round cleans up as well.
        if (got) break;
        // Bounds the otherwise endless loop: a call still refused with 20 requests granted fails
        // the test and ends it.
        ASSERT_LT(granted, 20) << "the call never got what it asked";
    }
    EXPECT_GT(refused, 0) << "the call needs memory, so a heap without any refuses it";
}

INSTANTIATE_TEST_SUITE_P(Calls, SizingCall, testing::ValuesIn(kCases), ByCaseName());

struct ChannelCase {
    const char* name;
    int channel;
};

// Both sides of the range are covered. The entry equal to MAX_MESHMAPS catches a bound check that
// is off by one.
const ChannelCase kChannelsNoMeshHas[] = {
    {"below 0", -1},
    {"the first past the last", MAX_MESHMAPS},
    {"the second past the last", MAX_MESHMAPS + 1},
    {"a million", 1000000},
};

class ChannelNoMeshHas : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelNoMeshHas, IsRefusedAndChangesNothing) {
    const int channel = GetParam().channel;
    TriObject* tri = Triangles();
    const std::string triBefore = Geometry(tri);
    tri->mesh.setMapSupport(channel);
    EXPECT_FALSE(tri->mesh.mapSupport(channel));
    // Sizing a channel that could not be turned on must fail too, rather than create it.
    EXPECT_FALSE(tri->mesh.setNumMapVerts(channel, 4));
    EXPECT_EQ(tri->mesh.mapVerts(channel), nullptr);
    EXPECT_EQ(Geometry(tri), triBefore);
    tri->DeleteThis();

    // A polygon mesh raises its map count to take a channel; below 0 there is none to raise.
    if (channel >= 0) {
        PolyObject* poly = Polygons();
        const std::string polyBefore = Geometry(poly);
        // Channel n needs a count of n + 1, so the smallest count tried here is MAX_MESHMAPS + 1.
        // It is refused whole, not cut down to the maximum.
        poly->mm.SetMapNum(channel + 1);
        EXPECT_EQ(poly->mm.M(channel), nullptr);
        EXPECT_EQ(Geometry(poly), polyBefore);
        poly->DeleteThis();
    }

    PatchObject* patch = Patches();
    const std::string patchBefore = Geometry(patch);
    patch->patch.setMapSupport(channel);
    EXPECT_FALSE(patch->patch.getMapSupport(channel));
    EXPECT_EQ(patch->patch.mapVerts(channel), nullptr);
    EXPECT_EQ(Geometry(patch), patchBefore);
    patch->DeleteThis();
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelNoMeshHas, testing::ValuesIn(kChannelsNoMeshHas),
                         ByCaseName());

TEST(SizingFailure, TheLastChannelThereIsWorks) {
    TriObject* tri = Triangles();
    // The highest valid index, one below the first refused in the table above.
    tri->mesh.setMapSupport(MAX_MESHMAPS - 1);
    EXPECT_TRUE(tri->mesh.mapSupport(MAX_MESHMAPS - 1));
    tri->DeleteThis();
}

TEST(SizingFailure, TabSetCountSaysItCouldNotAndKeepsItsEntries) {
    Tab<Point3> tab;
    tab.SetCount(3);
    tab[2] = Point3(1, 2, 3);
    {
        // No request is granted, so growing from 3 to 1000 entries fails at its first allocation.
        HeapRunsOutAfter runsOut(0);
        EXPECT_EQ(tab.SetCount(1000), -1);
    }
    ASSERT_EQ(tab.Count(), 3);
    EXPECT_EQ(tab[2], Point3(1, 2, 3));
    // A negative count is refused with the heap working again, and the three entries stay.
    EXPECT_EQ(tab.SetCount(-5), -1);
    EXPECT_EQ(tab.Count(), 3);
}

}  // namespace
