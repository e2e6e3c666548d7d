/*
 * Checks the patch mesh: how a patch stores quad and triangle indices, how a map channel is first
 * filled from the geometry, and whether copies own their arrays. The tests share a builder that
 * makes one quad and one triangular patch, and follow exact indices through it.
 */
#include <gtest/gtest.h>

#include "tests/support/mesh_builders.h"

namespace {

TEST(PatchMesh, ATriangularPatchLeavesItsFourthSlotsAsTheyWere) {
    Patch patch;
    EXPECT_EQ(patch.v[3], 0);
    patch.setQuad(0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    // A triangle writes 3 corners, 6 vectors and 3 interiors, so the quad's v[3], vec[6] and
    // interior[3] keep 3, 6 and 11.
    patch.setTri(4, 5, 6, 12, 13, 14, 15, 16, 17, 18, 19, 20);
    EXPECT_EQ(patch.type, PATCH_TRI);
    EXPECT_EQ(patch.NumCorners(), 3);
    const int corners[4] = {4, 5, 6, 3};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(patch.v[c], corners[c]) << c;
    EXPECT_EQ(patch.vec[6], 6);
    EXPECT_EQ(patch.interior[3], 11);

    patch.setMatID(70000);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(patch.getMatID(), 4464) << "only the low 16 bits are kept";
}

TEST(PatchMesh, MapSupportStartsFromTheGeometryItself) {
    PatchObject* obj = NewQuadAndTriPatchObject(1, 2);
    PatchMesh& pm = obj->patch;
    EXPECT_FALSE(pm.getMapSupport(3));
    pm.setMapSupport(3);
    ASSERT_TRUE(pm.getMapSupport(3));
    EXPECT_EQ(pm.getNumMaps(), 4);
    // The texture vertices are the 5 corners, then the 21 vectors.
    ASSERT_EQ(pm.getNumMapVerts(3), 26);
    EXPECT_EQ(pm.mapVerts(3)[4].p, Point3(4, 1, 1));
    EXPECT_EQ(pm.mapVerts(3)[5].p, Point3(100, 0, 0));
    const TVPatch& tri = pm.mapPatches(3)[1];
    const int corners[4] = {1, 4, 2, 3};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(tri.tv[c], corners[c]) << c;
    // Vectors 12 and 18 of the geometry, after its 5 corners.
    EXPECT_EQ(tri.handles[0], 17);
    EXPECT_EQ(tri.interiors[0], 23);

    pm.mapVerts(3)[0].p = UVVert(0.5f, 0.5f, 0);
    pm.mapVerts(3)[0].aux1 = 7;
    pm.setNumMapVerts(3, 2, TRUE);
    EXPECT_EQ(pm.getNumMapVerts(3), 2);
    EXPECT_EQ(pm.mapVerts(3)[0].p, UVVert(0.5f, 0.5f, 0));
    EXPECT_EQ(pm.mapVerts(3)[0].aux1, 7);
    // On again: nothing changes.
    pm.setMapSupport(3);
    // Starting over from the geometry would bring the count back to 26.
    EXPECT_EQ(pm.getNumMapVerts(3), 2);
    EXPECT_EQ(pm.mapPatches(3)[1].handles[0], 17);

    pm.setNumPatches(3, TRUE);
    EXPECT_EQ(pm.mapPatches(3)[1].tv[1], 4);
    pm.setMapSupport(3, FALSE);
    EXPECT_EQ(pm.mapVerts(3), nullptr);
    obj->DeleteThis();
}

TEST(PatchMesh, CopiesAreDeepAndFreeEveryBlock) {
    const size_t before = HostHeapLiveBlocks();
    PatchObject* obj = NewQuadAndTriPatchObject(1, 2);
    obj->patch.setMapSupport(1);
    {
        PatchMesh copy = obj->patch;
        // Source indices are changed in both the geometry and the channel, so sharing either array
        // would show in the copy.
        obj->patch.patches[0].v[0] = 4;
        obj->patch.mapPatches(1)[0].tv[0] = 9;
        EXPECT_EQ(copy.patches[0].v[0], 0);
        EXPECT_EQ(copy.mapPatches(1)[0].tv[0], 0);
    }
    obj->DeleteThis();
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

}  // namespace
