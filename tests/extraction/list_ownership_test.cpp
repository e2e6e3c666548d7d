/*
 * Checks who owns the memory behind the extracted lists by counting live blocks and bytes on the
 * host heap. A test takes a baseline, extracts into a UVWLists and expects one block for each
 * filled list plus one index array per face record. The count has to return to the baseline
 * however the lists are given up: by an explicit release, by the owner leaving its scope, or by a
 * writer that consumes the records. The last test rations the heap to see that a failed extraction
 * leaves nothing behind.
 */
#include <gtest/gtest.h>

#include "extraction_support.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_heap.h"

namespace {

class ListOwnership : public FrameScene {};

TEST_F(ListOwnership, EachRecordOwnsOneArrayThatTheReleaseFreesOnce) {
    SetSize(1, 1, 1);
    // Six quads of a strip: twelve vertices.
    std::vector<Point3> verts;
    std::vector<std::vector<int>> quads;
    for (int i = 0; i < 6; ++i) {
        verts.push_back(Point3(float(i), 0, 0));
        verts.push_back(Point3(float(i), 1, 0));
        // Column i adds vertices 2i and 2i + 1, and a quad joins it to the column before. The
        // first column has no neighbour yet, so six columns close 5 quads; i = 1 gives {0, 2, 3,
        // 1}.
        if (i > 0) quads.push_back({2 * i - 2, 2 * i, 2 * i + 1, 2 * i - 1});
    }
    Pick(NewPolyObject(verts, quads));

    // Taken after the pick, so the blocks of the scene and its mesh are part of the baseline and
    // only the lists show in the difference.
    const size_t before = HostHeapLiveBlocks();
    {
        UVWLists lists;
        frame->GetUVWs(lists.verts, lists.faces, frameNode->GetObjTMAfterWSM(0), 0);
        ASSERT_EQ(lists.faces.Count(), 5);
        // Both lists' storage and one array per record.
        EXPECT_EQ(HostHeapLiveBlocks(), before + 2 + 5);
        // Compares all 10 pairs of the 5 records: two records sharing one array would have it
        // freed twice.
        for (int a = 0; a < lists.faces.Count(); ++a)
            for (int b = a + 1; b < lists.faces.Count(); ++b)
                EXPECT_NE(lists.faces[a].indices, lists.faces[b].indices);

        lists.Release();
        EXPECT_EQ(HostHeapLiveBlocks(), before);
        EXPECT_EQ(lists.verts.Count(), 0);
        EXPECT_EQ(lists.faces.Count(), 0);
    }
    // Released once: going after an explicit release frees nothing again.
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

// The owner releases what it holds when it goes, whatever path leaves the scope.
TEST_F(ListOwnership, TheOwnerReleasesTheListsWhenItGoes) {
    SetSize(1, 1, 1);
    Pick(NewPolyObject(
        {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0, 0)},
        {{0, 1, 2, 3}, {1, 4, 2}}));
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    // Neither path calls Release, so the counts checked after each call show the owner's
    // destructor at work, once through the early return and once at the end of the body.
    auto extractAndLeave = [&](bool early) {
        UVWLists lists;
        Extract(lists);
        EXPECT_EQ(lists.faces.Count(), 2);
        EXPECT_GT(HostHeapLiveBlocks(), blocks);
        if (early) return;
        EXPECT_EQ(IndicesOf(lists, 1), (std::vector<int>{1, 4, 2}));
    };
    extractAndLeave(true);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
    extractAndLeave(false);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

// A writer that uses each record and frees its array at once leaves the list empty, so the
// owner frees nothing twice.
TEST_F(ListOwnership, UsingTheRecordsReleasesEachArrayOnceAndEmptiesTheList) {
    SetSize(1, 1, 1);
    Pick(NewPolyObject(
        {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0, 0)},
        {{0, 1, 2, 3}, {1, 4, 2}, {4, 2, 3}}));
    const size_t blocks = HostHeapLiveBlocks();
    {
        UVWLists lists;
        Extract(lists);
        ASSERT_EQ(lists.faces.Count(), 3);
        std::vector<std::vector<int>> used(3);
        UseAndReleaseFaces(lists.faces, 1, [&](int j, const UVWFace& record) {
            // The corners are copied out during the callback because the record's array is freed
            // after its use, and a kept pointer would dangle.
            used[j].assign(record.indices, record.indices + record.degree);
        });
        EXPECT_EQ(lists.faces.Count(), 0);
        EXPECT_EQ(lists.faces.Capacity(), 0);
        // What is left is the vertex list's storage alone.
        EXPECT_EQ(HostHeapLiveBlocks(), blocks + 1);
        EXPECT_EQ(used, (std::vector<std::vector<int>>{{0, 1, 2, 3}, {1, 4, 2}, {4, 2, 3}}));
    }
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

TEST_F(ListOwnership, PolygonsOfMixedDegreesEachOwnAnArrayOfTheirOwnDegree) {
    SetSize(1, 1, 1);
    std::vector<Point3> verts;
    for (int i = 0; i < 8; ++i) verts.push_back(Point3(float(i), float(i * i), 0));
    // The first polygon's degree is not everyone's: the others differ before and after it.
    const std::vector<std::vector<int>> polygons = {
        {0, 1, 2, 3}, {1, 2, 4}, {0, 2, 4, 6, 7}, {3, 4, 5, 6}, {7, 6, 5}};
    Pick(NewPolyObject(verts, polygons));

    UVWLists lists;
    const Tab<UVWFace>& faces = lists.faces;
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    frame->GetUVWs(lists.verts, lists.faces, frameNode->GetObjTMAfterWSM(0), 0);
    ASSERT_EQ(faces.Count(), 5);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + 2 + 5);
    size_t arrayBytes = 0;
    for (int j = 0; j < 5; ++j) {
        ASSERT_EQ(faces[j].degree, static_cast<int>(polygons[j].size())) << j;
        arrayBytes += sizeof(int) * polygons[j].size();
        for (int c = 0; c < faces[j].degree; ++c) EXPECT_EQ(faces[j].indices[c], polygons[j][c]);
    }
    // The degrees 4, 3, 5, 4 and 3 make 19 ints. With 8 points and 5 records added, the sum is
    // exact, so an array sized by another polygon's degree or a list with spare capacity would
    // fail here.
    EXPECT_EQ(HostHeapLiveBytes(), bytes + arrayBytes + sizeof(Point3) * 8 + sizeof(UVWFace) * 5);

    lists.Release();
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

TEST_F(ListOwnership, EmptyListsFromAFrameWithoutAMeshReleaseNothing) {
    UVWLists lists;
    const size_t before = HostHeapLiveBlocks();
    frame->GetUVWs(lists.verts, lists.faces, frameNode->GetObjTMAfterWSM(0), 0);
    EXPECT_EQ(lists.verts.Count(), 0);
    EXPECT_EQ(lists.faces.Count(), 0);
    lists.Release();
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

// Lists the heap cannot hold are left as passed, empty, with every block given back; a heap
// that holds them gives the same lists as ever.
struct HeapKindCase {
    const char* name;
    // A plain function pointer, so the lambdas below capture nothing and cast their result: a
    // lambda converts only if its return type is exactly Object*.
    Object* (*make)(const std::vector<Point3>& verts);
};

const HeapKindCase kHeapKinds[] = {
    {"polygons",
     [](const std::vector<Point3>& verts) {
         return static_cast<Object*>(
             NewPolyObject(verts, {{0, 1, 2, 3}, {1, 2, 4}, {0, 2, 4, 6, 7}}));
     }},
    {"triangles",
     [](const std::vector<Point3>& verts) {
         return static_cast<Object*>(NewTriObject(verts, {{{0, 1, 2}}, {{2, 3, 4}}, {{5, 6, 7}}}));
     }},
    {"patches",
     [](const std::vector<Point3>&) {
         return static_cast<Object*>(NewQuadAndTriPatchObject(3, 4));
     }},
};

class ListOwnershipOf : public ListOwnership, public testing::WithParamInterface<HeapKindCase> {};

TEST_P(ListOwnershipOf, ListsTheHeapCannotHoldStayEmpty) {
    SetSize(1, 1, 1);
    std::vector<Point3> verts;
    for (int i = 0; i < 8; ++i) verts.push_back(Point3(float(i), float(i % 3), 0));
    Pick(GetParam().make(verts));
    UVWLists full;
    // The reference lists, extracted without a limit. They must hold faces, because the loop below
    // takes a face count of 0 as the sign of a refused extraction.
    Extract(full);
    ASSERT_GT(full.faces.Count(), 0);

    int refused = 0;
    // Each round grants one more heap request than the last, so the failure moves through the
    // requests one by one until an extraction succeeds and is compared with the reference.
    for (long granted = 0;; ++granted) {
        UVWLists lists;
        const size_t blocks = HostHeapLiveBlocks();
        {
            // The limit lives in its own scope, so it ends before the checks run.
            HeapRunsOutAfter runsOut(granted);
            Extract(lists);
        }
        if (lists.faces.Count() == 0) {
            ++refused;
            EXPECT_EQ(lists.verts.Count(), 0) << "after " << granted << " requests";
            EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "after " << granted << " requests";
            // Without this bound an extraction that fails at every limit would loop forever.
            ASSERT_LT(granted, 50) << "the lists were never filled";
            continue;
        }
        ASSERT_EQ(lists.faces.Count(), full.faces.Count());
        ASSERT_EQ(lists.verts.Count(), full.verts.Count());
        for (int j = 0; j < full.faces.Count(); ++j)
            EXPECT_EQ(IndicesOf(lists, j), IndicesOf(full, j)) << j;
        break;
    }
    // Rounds are refused in sequence from 0 grants, so more than two refusals mean that 0, 1 and 2
    // granted requests were all too few.
    EXPECT_GT(refused, 2) << "both lists and an array per face need memory";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListOwnershipOf, testing::ValuesIn(kHeapKinds), ByCaseName());

}  // namespace
