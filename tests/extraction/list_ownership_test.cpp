#include <gtest/gtest.h>

#include "extraction_support.h"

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
        if (i > 0) quads.push_back({2 * i - 2, 2 * i, 2 * i + 1, 2 * i - 1});
    }
    Pick(NewPolyObject(verts, quads));

    Tab<Point3> uvws;
    Tab<UVWFace> faces;
    const size_t before = HostHeapLiveBlocks();
    frame->GetUVWs(uvws, faces, frameNode->GetObjTMAfterWSM(0), 0);
    ASSERT_EQ(faces.Count(), 5);
    // Both lists' storage and one array per record.
    EXPECT_EQ(HostHeapLiveBlocks(), before + 2 + 5);
    for (int a = 0; a < faces.Count(); ++a)
        for (int b = a + 1; b < faces.Count(); ++b) EXPECT_NE(faces[a].indices, faces[b].indices);

    ReleaseUVWLists(uvws, faces);
    EXPECT_EQ(HostHeapLiveBlocks(), before);
    EXPECT_EQ(uvws.Count(), 0);
    EXPECT_EQ(faces.Count(), 0);
}

TEST_F(ListOwnership, PolygonsOfMixedDegreesEachOwnAnArrayOfTheirOwnDegree) {
    SetSize(1, 1, 1);
    std::vector<Point3> verts;
    for (int i = 0; i < 8; ++i) verts.push_back(Point3(float(i), float(i * i), 0));
    // The first polygon's degree is not everyone's: the others differ before and after it.
    const std::vector<std::vector<int>> polygons = {
        {0, 1, 2, 3}, {1, 2, 4}, {0, 2, 4, 6, 7}, {3, 4, 5, 6}, {7, 6, 5}};
    Pick(NewPolyObject(verts, polygons));

    Tab<Point3> uvws;
    Tab<UVWFace> faces;
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    frame->GetUVWs(uvws, faces, frameNode->GetObjTMAfterWSM(0), 0);
    ASSERT_EQ(faces.Count(), 5);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + 2 + 5);
    size_t arrayBytes = 0;
    for (int j = 0; j < 5; ++j) {
        ASSERT_EQ(faces[j].degree, static_cast<int>(polygons[j].size())) << j;
        arrayBytes += sizeof(int) * polygons[j].size();
        for (int c = 0; c < faces[j].degree; ++c) EXPECT_EQ(faces[j].indices[c], polygons[j][c]);
    }
    EXPECT_EQ(HostHeapLiveBytes(), bytes + arrayBytes + sizeof(Point3) * 8 + sizeof(UVWFace) * 5);

    ReleaseUVWLists(uvws, faces);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

TEST_F(ListOwnership, EmptyListsFromAFrameWithoutAMeshReleaseNothing) {
    Tab<Point3> uvws;
    Tab<UVWFace> faces;
    const size_t before = HostHeapLiveBlocks();
    frame->GetUVWs(uvws, faces, frameNode->GetObjTMAfterWSM(0), 0);
    EXPECT_EQ(uvws.Count(), 0);
    EXPECT_EQ(faces.Count(), 0);
    ReleaseUVWLists(uvws, faces);
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

}  // namespace
