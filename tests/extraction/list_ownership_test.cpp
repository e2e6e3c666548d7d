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
