/*
 * Checks the polygon mesh container: faces of varying degree, maps that follow the faces, the
 * derived edge list, the cached bounding box, the removal of dead parts, and copies. Small tests
 * work on two quads or a row of three and trace exact indices. The later tests build a mesh of
 * 200000 faces and repeat copying, growing and releasing it under two worker thread settings, a
 * process-wide value the fixture puts back. Edges and the box are cached, so a test that edits the
 * mesh directly has to invalidate them before reading again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "hostsdk/worker_threads.h"
#include "tests/support/case_name.h"
#include "tests/support/mesh_builders.h"

namespace {

// Two unit quads side by side, sharing the edge 1-4:
//   3---4---5
//   | 0 | 1 |
//   0---1---2
PolyObject* NewTwoQuads() {
    return NewPolyObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0), Point3(0, 1, 0),
                          Point3(1, 1, 0), Point3(2, 1, 0)},
                         {{0, 1, 4, 3}, {1, 2, 5, 4}});
}

TEST(MNMesh, MakePolySetsCornersAndEdgeStates) {
    MNFace face;
    const int corners[5] = {4, 3, 2, 1, 0};
    // Without flag arrays the edges come out visible and not smooth.
    face.MakePoly(5, corners);
    ASSERT_EQ(face.deg, 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(face.vtx[c], corners[c]);
        EXPECT_TRUE(face.EdgeVisible(c));
        EXPECT_FALSE(face.EdgeSmooth(c));
    }
    const bool smooth[3] = {true, false, false};
    const bool visible[3] = {false, true, true};
    // The same face goes from five corners to three. The smooth flags come before the visible ones
    // in the argument list, and both replace what the first call set.
    face.MakePoly(3, corners, smooth, visible);
    EXPECT_EQ(face.deg, 3);
    EXPECT_FALSE(face.EdgeVisible(0));
    EXPECT_TRUE(face.EdgeSmooth(0));
    EXPECT_TRUE(face.EdgeVisible(2));
    EXPECT_FALSE(face.EdgeSmooth(2));
}

TEST(MNMesh, SetCountsKeepWhatFits) {
    PolyObject* obj = NewTwoQuads();
    MNMesh& mm = obj->mm;
    // No keep flag is passed here, unlike Mesh: entries below the new count survive, and added
    // ones are zero or have degree 0.
    mm.setNumVerts(7);
    mm.setNumFaces(3);
    EXPECT_EQ(mm.P(5), Point3(2, 1, 0));
    EXPECT_EQ(mm.P(6), Point3(0, 0, 0));
    EXPECT_EQ(mm.F(1)->deg, 4);
    EXPECT_EQ(mm.F(1)->vtx[3], 4);
    EXPECT_EQ(mm.F(2)->deg, 0);
    mm.setNumFaces(1);
    EXPECT_EQ(mm.numf, 1);
    EXPECT_EQ(mm.F(0)->vtx[2], 4);
    obj->DeleteThis();
}

TEST(MNMesh, NewMapsAreDeadAndEmptyAndMapFacesKeepCornersAsTheyGrow) {
    PolyObject* obj = NewTwoQuads();
    MNMesh& mm = obj->mm;
    EXPECT_EQ(mm.MNum(), 0);
    EXPECT_EQ(mm.M(0), nullptr);
    mm.SetMapNum(3);
    ASSERT_EQ(mm.MNum(), 3);
    for (int mp = 0; mp < 3; ++mp) {
        EXPECT_TRUE(mm.M(mp)->GetFlag(MN_DEAD)) << mp;
        EXPECT_EQ(mm.M(mp)->numv, 0) << mp;
        EXPECT_EQ(mm.M(mp)->numf, 0) << mp;
    }
    MNMap* map = mm.M(2);
    // A second bit is set first to show that ClearFlag removes only the bit it is given.
    map->SetFlag(0x10);
    map->ClearFlag(MN_DEAD);
    EXPECT_EQ(map->flags, 0x10u);
    map->setNumFaces(2);
    MNMapFace* mf = map->F(0);
    const int tv[3] = {7, 8, 9};
    mf->MakePoly(3, tv);
    // Asks for more room than the three corners need; the degree and the corners must stay as they
    // are.
    mf->SetAlloc(6);
    EXPECT_EQ(mf->deg, 3);
    EXPECT_EQ(mf->tv[2], 9);
    // Dropping to two maps puts index 2 out of range, so M(2) gives null. The pointers map and mf
    // are not used after this.
    mm.SetMapNum(2);
    EXPECT_EQ(mm.M(2), nullptr);
    obj->DeleteThis();
}

TEST(MNMesh, FillInMeshFindsEachEdgeOnceWithTheFacesOnEitherSide) {
    PolyObject* obj = NewTwoQuads();
    MNMesh& mm = obj->mm;
    EXPECT_FALSE(mm.GetFlag(MN_MESH_FILLED_IN));
    mm.FillInMesh();
    EXPECT_TRUE(mm.GetFlag(MN_MESH_FILLED_IN));
    // Two quads have 8 sides, and the side they share counts once: 8 - 1 = 7.
    ASSERT_EQ(mm.ENum(), 7);
    int shared = 0, border = 0;
    for (int i = 0; i < mm.ENum(); ++i) {
        const MNEdge& e = *mm.E(i);
        // Either direction is accepted, since the test does not depend on which face gave the edge
        // its order.
        const bool isShared = (e.v1 == 1 && e.v2 == 4) || (e.v1 == 4 && e.v2 == 1);
        if (isShared) {
            ++shared;
            EXPECT_EQ(e.f1, 0);
            EXPECT_EQ(e.f2, 1);
        } else {
            // A border edge has a face on one side only, and -1 stands in f2 for the missing one.
            border += e.f2 == -1;
        }
    }
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(border, 6);

    // Discards the edge list as well as the filled-in flag, so the count falls back to 0.
    mm.InvalidateTopoCache(false);
    EXPECT_EQ(mm.ENum(), 0);
    EXPECT_FALSE(mm.GetFlag(MN_MESH_FILLED_IN));
    obj->DeleteThis();
}

struct EdgeCopyCase {
    const char* name;
    bool beforeTheEdgesAreRead;
};

const EdgeCopyCase kEdgeCopies[] = {{"copied before the edges are read", true},
                                    {"copied after the edges are read", false}};

class CopyOfAFilledInMesh : public testing::TestWithParam<EdgeCopyCase> {};

// The list is derived when first read: a copy made before that, and one made after, find the
// same edges as the mesh itself.
TEST_P(CopyOfAFilledInMesh, FindsTheSameEdges) {
    PolyObject* obj = NewTwoQuads();
    MNMesh& mm = obj->mm;
    mm.FillInMesh();
    // Held by pointer so that one test body can make the copy at either of two moments.
    std::unique_ptr<MNMesh> copy;
    if (GetParam().beforeTheEdgesAreRead) copy = std::make_unique<MNMesh>(mm);
    // The first read of the edge list, and so the point that separates the two cases.
    EXPECT_EQ(mm.ENum(), 7);
    if (!copy) copy = std::make_unique<MNMesh>(mm);
    EXPECT_TRUE(copy->GetFlag(MN_MESH_FILLED_IN));
    ASSERT_EQ(copy->ENum(), 7);
    ASSERT_EQ(mm.ENum(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(copy->E(i)->v1, mm.E(i)->v1) << i;
        EXPECT_EQ(copy->E(i)->v2, mm.E(i)->v2) << i;
        EXPECT_EQ(copy->E(i)->f1, mm.E(i)->f1) << i;
        EXPECT_EQ(copy->E(i)->f2, mm.E(i)->f2) << i;
    }
    obj->DeleteThis();
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyOfAFilledInMesh, testing::ValuesIn(kEdgeCopies), ByCaseName());

// Faces changed and the cache invalidated give new edges.
TEST(MNMesh, AFilledInMeshFindsNewEdgesOnceItsCacheIsInvalidated) {
    PolyObject* obj = NewTwoQuads();
    MNMesh& mm = obj->mm;
    mm.FillInMesh();
    ASSERT_EQ(mm.ENum(), 7);
    // A dead face gives no edges. Face 1 alone owned three of the seven, so 4 remain around face
    // 0.
    mm.F(1)->SetFlag(MN_DEAD);
    mm.InvalidateTopoCache(false);
    mm.FillInMesh();
    EXPECT_EQ(mm.ENum(), 4);
    obj->DeleteThis();
}

TEST(MNMesh, BoundingBoxIsCachedUntilTheGeometryCacheIsInvalidated) {
    PolyObject* obj = NewTwoQuads();
    MNMesh& mm = obj->mm;
    EXPECT_EQ(mm.GetBoundingBox().Max(), Point3(2, 1, 0));
    // Writing through P() goes past the cache, so the next call still returns the old box.
    mm.P(5) = Point3(3, 4, 5);
    EXPECT_EQ(mm.GetBoundingBox().Max(), Point3(2, 1, 0));
    mm.InvalidateGeomCache();
    EXPECT_EQ(mm.GetBoundingBox().Max(), Point3(3, 4, 5));
    mm.P(5) = Point3(2, 1, 0);
    // Passing true drops the cached box along with the topology. Without that, the maximum would
    // still be (3, 4, 5).
    mm.InvalidateTopoCache(true);
    EXPECT_EQ(mm.GetBoundingBox().Max(), Point3(2, 1, 0));
    obj->DeleteThis();
}

TEST(MNMesh, PrepForPipelineCollapsesDeadPartsAndRenumbersFacesAndMaps) {
    // Three quads in a row; the first face and vertex 0 die, and so does face 1 through a
    // dead vertex of its own.
    PolyObject* obj =
        NewPolyObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0), Point3(3, 0, 0),
                       Point3(0, 1, 0), Point3(1, 1, 0), Point3(2, 1, 0), Point3(3, 1, 0)},
                      {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}}, {10, 11, 12});
    MNMesh& mm = obj->mm;
    mm.SetMapNum(2);
    MNMap* map = mm.M(1);
    map->ClearFlag(MN_DEAD);
    map->setNumFaces(3);
    for (int j = 0; j < 3; ++j) {
        // Map face j starts at j, so the first value tells later which map face survived.
        const int tv[4] = {j, j + 1, j + 2, j + 3};
        map->F(j)->MakePoly(4, tv);
    }
    mm.F(0)->SetFlag(MN_DEAD);
    mm.V(0)->SetFlag(MN_DEAD);
    // Vertex 1 is a corner of face 1, which makes that face go although it carries no dead flag
    // itself.
    mm.V(1)->SetFlag(MN_DEAD);

    mm.PrepForPipeline();
    EXPECT_TRUE(mm.GetFlag(MN_MESH_FILLED_IN));
    // Eight vertices less the two dead ones. Old vertices 4 and 5 stay as 2 and 3 although no
    // remaining face uses them: only flagged vertices are removed.
    ASSERT_EQ(mm.numv, 6);
    ASSERT_EQ(mm.numf, 1);
    EXPECT_EQ(mm.P(0), Point3(2, 0, 0));
    EXPECT_EQ(mm.F(0)->material, 12);
    const int expected[4] = {0, 1, 5, 4};  // 2, 3, 7, 6 renumbered past the two dead vertices
    for (int c = 0; c < 4; ++c) EXPECT_EQ(mm.F(0)->vtx[c], expected[c]) << c;
    ASSERT_EQ(map->numf, 1);
    // The map faces are collapsed in step with the faces: the survivor is map face 2, made as {2,
    // 3, 4, 5}. Its values are not renumbered, because they index map vertices.
    EXPECT_EQ(map->F(0)->tv[0], 2);
    EXPECT_EQ(mm.ENum(), 4);
    // False means there was nothing left to remove after the pipeline preparation.
    EXPECT_FALSE(mm.CollapseDeadStructs());
    obj->DeleteThis();
}

TEST(MNMesh, CopiesAreDeepAndFreeEveryBlock) {
    const size_t before = HostHeapLiveBlocks();
    PolyObject* obj = NewTwoQuads();
    obj->mm.SetMapNum(1);
    // The map still carries its dead flag, and the copy below is expected to bring its faces along
    // all the same.
    obj->mm.M(0)->setNumFaces(2);
    const int tv[4] = {0, 1, 2, 3};
    obj->mm.M(0)->F(1)->MakePoly(4, tv);
    {
        MNMesh copy = obj->mm;
        obj->mm.F(0)->vtx[0] = 5;
        obj->mm.M(0)->F(1)->tv[0] = 9;
        EXPECT_EQ(copy.F(0)->vtx[0], 0);
        EXPECT_EQ(copy.M(0)->F(1)->tv[0], 0);
        EXPECT_EQ(copy.F(1)->deg, 4);
    }
    // The copy went at the end of its scope; once the source goes too, the count must be back
    // where it began.
    obj->DeleteThis();
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

TEST(MNMesh, FacesKeepTheirCornersThroughGrowthMovesAndCopies) {
    MNMesh mm;
    mm.setNumVerts(8);
    mm.setNumFaces(2);
    const int quad[4] = {0, 1, 2, 3}, hexagon[6] = {7, 6, 5, 4, 3, 2};
    // Counted once the face array exists, so a rise after this could come only from a face taking
    // a block for its corners.
    const size_t blocks = HostHeapLiveBlocks();
    mm.F(0)->MakePoly(4, quad);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "a quad needs no block of its own";
    mm.F(1)->MakePoly(4, quad);
    mm.F(1)->MakePoly(6, hexagon);  // grows past the room in the face
    const bool hidden[6] = {true, false, true, true, true, true};
    // These are visibility flags: true leaves an edge visible, so only edge 1 is hidden.
    mm.F(1)->MakePoly(6, hexagon, nullptr, hidden);
    mm.setNumFaces(40);  // the faces move to new storage
    ASSERT_EQ(mm.F(0)->deg, 4);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(mm.F(0)->vtx[c], quad[c]);
    ASSERT_EQ(mm.F(1)->deg, 6);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(mm.F(1)->vtx[c], hexagon[c]);
    EXPECT_FALSE(mm.F(1)->EdgeVisible(1));
    EXPECT_TRUE(mm.F(1)->EdgeVisible(2));

    // The face is copied by itself, outside a mesh, and must not share corner storage with its
    // source.
    MNFace copy = *mm.F(0);
    copy.vtx[0] = 9;
    EXPECT_EQ(mm.F(0)->vtx[0], 0) << "a copy has corners of its own";
    MNMapFace mapFace;
    mapFace.MakePoly(4, quad);
    // A move takes the corners and leaves the source with degree 0, so it no longer claims any.
    MNMapFace moved(std::move(mapFace));
    EXPECT_EQ(moved.tv[3], 3);
    EXPECT_EQ(mapFace.deg, 0);
}

}  // namespace

namespace {

// Faces 0, 1000, 2000, ... have six corners, kept in heap blocks; the rest are quads.
int LargeMeshDegree(int j) {
    return j % 1000 == 0 ? 6 : 4;
}

// A polygon mesh large enough that the host copies, moves and releases its arrays in runs side
// by side, with a channel of the same faces.
void FillLargeMesh(MNMesh& mm, int nf) {
    // The highest corner used is j + 5 for the last face, nf + 4, which stays below nf + 8.
    mm.setNumVerts(nf + 8);
    for (int i = 0; i < mm.numv; ++i) mm.P(i) = Point3(float(i), 0, 0);
    mm.setNumFaces(nf);
    mm.SetMapNum(2);
    MNMap* map = mm.M(1);
    map->ClearFlag(MN_DEAD);
    map->setNumVerts(nf + 8);
    map->setNumFaces(nf);
    int corners[6];
    for (int j = 0; j < nf; ++j) {
        // Six values are prepared for every face; MakePoly reads only as many as the degree it is
        // given.
        for (int c = 0; c < 6; ++c) corners[c] = j + c;
        mm.F(j)->MakePoly(LargeMeshDegree(j), corners);
        mm.F(j)->material = static_cast<MtlID>(j % 7);
        map->F(j)->MakePoly(LargeMeshDegree(j), corners);
    }
}

// Faces of `mm` that differ from what FillLargeMesh made.
int FacesNotAsMade(MNMesh& mm, int nf) {
    // Counts mismatches rather than checking face by face, so a broken copy gives one failure
    // instead of thousands.
    int wrong = 0;
    for (int j = 0; j < nf; ++j) {
        const MNFace& f = *mm.F(j);
        const MNMapFace& m = *mm.M(1)->F(j);
        bool same = f.deg == LargeMeshDegree(j) && m.deg == f.deg && f.material == j % 7;
        // The degrees were found equal above, so f.deg is also a valid bound for the map face's
        // corners.
        for (int c = 0; same && c < f.deg; ++c) same = f.vtx[c] == j + c && m.tv[c] == j + c;
        wrong += !same;
    }
    return wrong;
}

struct ThreadsCase {
    const char* name;
    int threads;  // 0: the machine's
};

const ThreadsCase kThreads[] = {{"one thread", 1}, {"the machine's threads", 0}};

class LargeMesh : public testing::TestWithParam<ThreadsCase> {
protected:
    // The thread count is shared by the whole process, so TearDown sets it back to 0 for the tests
    // that follow.
    void SetUp() override { HostSetWorkerThreads(GetParam().threads); }
    void TearDown() override { HostSetWorkerThreads(0); }
};

}  // namespace

// Copying, growing and releasing a large mesh gives the same faces on one thread as on many,
// a face of more than four corners gets a block of its own in each copy, and releasing the
// meshes frees every block.
TEST_P(LargeMesh, CopiesGrowsAndReleasesAlikeOnOneThreadAndOnMany) {
    // With six corners on every thousandth face, 200 faces and as many map faces hold heap blocks
    // in each full mesh.
    constexpr int kFaces = 200000;
    const size_t blocks = HostHeapLiveBlocks();
    {
        MNMesh mm;
        FillLargeMesh(mm, kFaces);
        MNMesh copy(mm);
        EXPECT_EQ(FacesNotAsMade(copy, kFaces), 0);
        // Face 1000 has six corners and so keeps them in a block; equal pointers would mean two
        // meshes sharing it.
        EXPECT_NE(copy.F(1000)->vtx, mm.F(1000)->vtx);
        MNMesh assigned;
        assigned = copy;
        EXPECT_EQ(FacesNotAsMade(assigned, kFaces), 0);
        // Growing moves every face into new storage.
        ASSERT_TRUE(mm.setNumFaces(kFaces + 10));
        ASSERT_TRUE(mm.M(1)->setNumFaces(kFaces + 10));
        EXPECT_EQ(FacesNotAsMade(mm, kFaces), 0);
        // An index past the old count, where the faces are new and empty.
        EXPECT_EQ(mm.F(kFaces + 5)->deg, 0);
        // Asked while the three meshes are alive and their six-corner faces still hold blocks.
        EXPECT_FALSE(MNFace::NoneOwnsMemory());
        EXPECT_FALSE(MNMapFace::NoneOwnsMemory());
    }
    EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "a face's block was not freed";
}

INSTANTIATE_TEST_SUITE_P(Threads, LargeMesh, testing::ValuesIn(kThreads), ByCaseName());
