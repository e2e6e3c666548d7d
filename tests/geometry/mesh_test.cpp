/*
 * Checks the triangle mesh container: resizing its arrays, packing a material id beside edge bits
 * in a face's flags, switching map channels on and off, and copying. Most tests build a small
 * mesh, change it through the sizing calls and read the arrays back directly. The block test
 * compares counts of live heap blocks, so each count has to be taken at the right moment around
 * the mesh's scope.
 */
#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "tests/support/mesh_builders.h"

namespace {

TEST(Mesh, SetCountsKeepOldEntriesOnlyWhenAsked) {
    Mesh mesh;
    mesh.setNumVerts(2);
    mesh.setVert(0, 1, 2, 3);
    mesh.setVert(1, 4, 5, 6);
    mesh.setNumVerts(3, TRUE);
    EXPECT_EQ(mesh.verts[0], Point3(1, 2, 3));
    EXPECT_EQ(mesh.verts[1], Point3(4, 5, 6));
    EXPECT_EQ(mesh.verts[2], Point3(0, 0, 0));

    // The count stays at 3, yet without the keep flag the old entries are still reset to zero.
    mesh.setNumVerts(3, FALSE);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh.verts[i], Point3(0, 0, 0)) << i;

    mesh.setNumFaces(1);
    mesh.faces[0].setVerts(2, 1, 0);
    mesh.setNumFaces(2, TRUE);
    EXPECT_EQ(mesh.getNumFaces(), 2);
    EXPECT_EQ(mesh.faces[0].v[0], 2u);
    EXPECT_EQ(mesh.faces[1].v[0], 0u);
}

// New faces and map faces hold their defaults whatever the storage held before: a mesh freed
// leaves its arrays, written all over, for the next one of its size.
TEST(Mesh, NewFacesAreDefaultOnStorageUsedBefore) {
    // Large enough that the second round is likely to be served from the arrays the first one
    // freed.
    const int n = 100000;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Mesh mesh;
        mesh.setNumMaps(2);
        mesh.setMapSupport(1, TRUE);
        ASSERT_TRUE(mesh.setNumFaces(n));
        int stray = 0;
        for (int j = 0; j < n; ++j) {
            const Face& f = mesh.faces[j];
            const TVFace& t = mesh.mapFaces(1)[j];
            // The OR is zero only when all eight fields are zero, so a single check after the loop
            // covers 100000 faces.
            stray += f.v[0] | f.v[1] | f.v[2] | f.smGroup | f.flags | t.t[0] | t.t[1] | t.t[2];
        }
        EXPECT_EQ(stray, 0);
        for (int j = 0; j < n; ++j) {
            // Nonzero values go into every field just before the mesh leaves scope, which is what
            // gives the second round dirty storage to start from.
            mesh.faces[j].setVerts(7, 8, 9);
            mesh.faces[j].smGroup = mesh.faces[j].flags = 0xA5A5A5A5u;
            mesh.mapFaces(1)[j].setTVerts(7, 8, 9);
        }
    }
}

struct MaterialCase {
    const char* name;
    int matID;
    int stored;
    // The id fills the upper 16 bits and the edge bits the lowest three: id 5 gives 5 << 16 | 7 =
    // 0x00050007.
    DWORD flags;  // with all three edges visible
};

// Ids wrap modulo 65536, so 65543 is stored as 7 and 65536 as 0.
const MaterialCase kMaterials[] = {
    {"0", 0, 0, 0x00000007u},
    {"5", 5, 5, 0x00050007u},
    {"the highest", 65535, 65535, 0xffff0007u},
    {"one past the highest", 65536, 0, 0x00000007u},
    {"7 past the highest", 65536 + 7, 7, 0x00070007u},
};

class FaceMaterial : public testing::TestWithParam<MaterialCase> {};

TEST_P(FaceMaterial, IsKeptInTheHighBitsBesideTheEdgeBits) {
    Face face;
    face.setEdgeVisFlags(1, 1, 1);
    face.setMatID(GetParam().matID);
    EXPECT_EQ(face.getMatID(), GetParam().stored);
    EXPECT_EQ(face.flags, GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Ids, FaceMaterial, testing::ValuesIn(kMaterials), ByCaseName());

TEST(Mesh, FaceEdgeBitsSetAfterTheMaterialLeaveIt) {
    Face face;
    face.setMatID(9);
    // The opposite order to the parameterized test: writing the edge bits must not clear the id
    // already in the high bits.
    face.setEdgeVisFlags(1, 0, 1);
    EXPECT_EQ(face.getMatID(), 9);
    EXPECT_EQ(face.getEdgeVis(0), 1);
    EXPECT_EQ(face.getEdgeVis(1), 0);
    EXPECT_EQ(face.getEdgeVis(2), 1);
}

TEST(Mesh, MapChannelsComeOnWithAFaceEachAndFollowTheFaceCount) {
    TriObject* obj = NewTriObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)},
                                  {{{0, 1, 2}}, {{2, 1, 0}}});
    Mesh& mesh = obj->mesh;
    for (int mp : {0, 1, 5}) {
        EXPECT_FALSE(mesh.mapSupport(mp)) << mp;
        mesh.setMapSupport(mp);
        ASSERT_TRUE(mesh.mapSupport(mp)) << mp;
        // A new channel starts with one zero map vertex, so the zeroed map faces index something
        // that exists.
        EXPECT_EQ(mesh.getNumMapVerts(mp), 1) << mp;
        EXPECT_EQ(mesh.getNumMapFaces(mp), 2) << mp;
        EXPECT_EQ(mesh.mapVerts(mp)[0], Point3(0, 0, 0)) << mp;
    }
    // The table reaches to the highest channel turned on, 5 + 1 = 6 entries; 2, 3 and 4 lie inside
    // it but stay off.
    EXPECT_EQ(mesh.getNumMaps(), 6);
    EXPECT_FALSE(mesh.mapSupport(3));
    EXPECT_EQ(mesh.mapVerts(3), nullptr);

    mesh.setNumMapVerts(1, 3);
    mesh.mapVerts(1)[2] = UVVert(0.5f, 0.25f, 1);
    mesh.mapFaces(1)[1].setTVerts(2, 1, 0);
    // Turning on a channel already on changes nothing.
    mesh.setMapSupport(1);
    EXPECT_EQ(mesh.getNumMapVerts(1), 3);
    EXPECT_EQ(mesh.mapVerts(1)[2], UVVert(0.5f, 0.25f, 1));

    // Resizing the faces resizes the map faces of a channel that is on, and the keep flag carries
    // over to them.
    mesh.setNumFaces(3, TRUE);
    EXPECT_EQ(mesh.getNumMapFaces(1), 3);
    EXPECT_EQ(mesh.mapFaces(1)[1].t[0], 2u);

    mesh.setNumMapVerts(1, 4, TRUE);
    EXPECT_EQ(mesh.mapVerts(1)[2], UVVert(0.5f, 0.25f, 1));
    obj->DeleteThis();
}

TEST(Mesh, TurningAChannelOffOrFreeingTheMeshGivesEveryBlockBack) {
    const size_t before = HostHeapLiveBlocks();
    {
        Mesh mesh;
        mesh.setNumVerts(4);
        mesh.setNumFaces(2);
        // Taken after the vertices and faces have their arrays, so what is added later belongs to
        // the channel alone.
        const size_t withMesh = HostHeapLiveBlocks();
        mesh.setMapSupport(1);
        mesh.setNumMapVerts(1, 8);
        mesh.setMapSupport(1, FALSE);
        EXPECT_FALSE(mesh.mapSupport(1));
        // The channel table stays; the channel's own arrays are gone.
        EXPECT_EQ(HostHeapLiveBlocks(), withMesh + 1);
        // Leaves a channel on at the end of the scope, so the destructor has channel arrays to
        // free too.
        mesh.setMapSupport(0);
    }
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

TEST(Mesh, CopiesAreDeep) {
    TriObject* obj =
        NewTriObject({Point3(1, 2, 3), Point3(4, 5, 6), Point3(7, 8, 9)}, {{{0, 1, 2}}}, {4});
    obj->mesh.setMapSupport(0);
    obj->mesh.mapVerts(0)[0] = UVVert(1, 0, 0);
    Mesh copy = obj->mesh;
    // The source is changed after the copy; shared arrays would show the new values through the
    // copy.
    obj->mesh.setVert(0, 0, 0, 0);
    obj->mesh.mapVerts(0)[0] = UVVert(0, 1, 0);
    EXPECT_EQ(copy.verts[0], Point3(1, 2, 3));
    EXPECT_EQ(copy.faces[0].getMatID(), 4);
    EXPECT_EQ(copy.mapVerts(0)[0], UVVert(1, 0, 0));
    obj->DeleteThis();
}

}  // namespace
