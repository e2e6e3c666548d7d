#include "host/app/obj_export.h"

#include <gtest/gtest.h>

#include "host/app/obj_import.h"
#include "obj_files.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/scene_fixture.h"

namespace {

class ObjExport : public SceneTest {};

TEST_F(ObjExport, WritesPositionsOneChannelAndPerCornerIndices) {
    TriObject* tri = NewTriObject({Point3(0, 0, 0), Point3(1.5f, 0, 0), Point3(0, 0.1f, -2)},
                                  {{{0, 1, 2}}, {{2, 1, 0}}});
    Mesh& mesh = tri->mesh;
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, 2);
    mesh.mapVerts(1)[1] = UVVert(0.25f, 1, 0.5f);
    mesh.mapFaces(1)[0].setTVerts(0, 1, 1);
    mesh.mapFaces(1)[1].setTVerts(1, 0, 0);
    INode* node = core()->CreateObjectNode(tri);

    const std::string path = ObjPath("export_tri");
    const ObjExportResult r = ExportObj(node, 0, path, 1);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ReadText(path),
              "# written by the Tavrin host\n"
              "v 0 0 0\n"
              "v 1.5 0 0\n"
              "v 0 0.1 -2\n"
              "vt 0 0 0\n"
              "vt 0.25 1 0.5\n"
              "usemtl mat0\n"
              "f 1/1 2/2 3/2\n"
              "f 3/2 2/1 1/1\n");

    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    EXPECT_EQ(ReadText(path),
              "# written by the Tavrin host\n"
              "v 0 0 0\nv 1.5 0 0\nv 0 0.1 -2\n"
              "usemtl mat0\n"
              "f 1 2 3\nf 3 2 1\n");

    // Each run of one material id is a group of its own.
    mesh.faces[1].setMatID(7);
    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    EXPECT_EQ(ReadText(path),
              "# written by the Tavrin host\n"
              "v 0 0 0\nv 1.5 0 0\nv 0 0.1 -2\n"
              "usemtl mat0\nf 1 2 3\nusemtl mat7\nf 3 2 1\n");
}

TEST_F(ObjExport, APolygonMeshRoundTripsWithItsVertexColours) {
    PolyObject* poly = NewPolyObject(
        {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0.5f, 0)},
        {{0, 1, 2, 3}, {1, 4, 2}});
    MNMesh& mm = poly->mm;
    mm.SetMapNum(1);
    MNMap* colours = mm.M(0);
    colours->ClearFlag(MN_DEAD);
    colours->setNumVerts(3);
    colours->V(0) = UVVert(1, 0, 0);
    colours->V(1) = UVVert(0, 1, 0);
    colours->V(2) = UVVert(0, 0, 1);
    colours->setNumFaces(2);
    const int quad[4] = {0, 1, 2, 1}, tri[3] = {2, 2, 0};
    colours->F(0)->MakePoly(4, quad);
    colours->F(1)->MakePoly(3, tri);
    INode* node = core()->CreateObjectNode(poly);

    const std::string path = ObjPath("export_poly");
    const ObjExportResult r = ExportObj(node, 0, path, 0);
    ASSERT_TRUE(r.ok) << r.error;
    const ObjImportResult back = ImportObj(path);
    ASSERT_NE(back.node, nullptr) << back.error;
    ASSERT_TRUE(back.node->GetObjectRef()->IsSubClassOf(polyObjectClassID));
    MNMesh& read = static_cast<PolyObject*>(back.node->GetObjectRef())->mm;
    ASSERT_EQ(read.numv, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read.P(i), mm.P(i)) << i;
    ASSERT_EQ(read.numf, 2);
    MNMap* map = read.M(1);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->numv, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(map->V(i), colours->V(i)) << i;
    for (int j = 0; j < 2; ++j) {
        ASSERT_EQ(read.F(j)->deg, mm.F(j)->deg) << j;
        for (int c = 0; c < mm.F(j)->deg; ++c) {
            EXPECT_EQ(read.F(j)->vtx[c], mm.F(j)->vtx[c]);
            EXPECT_EQ(map->F(j)->tv[c], colours->F(j)->tv[c]);
        }
    }
}

TEST_F(ObjExport, APatchObjectGoesOutAsTheTrianglesOfItsCorners) {
    INode* node = core()->CreateObjectNode(NewQuadAndTriPatchObject(0, 0));
    const std::string path = ObjPath("export_patch");
    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("f 1 2 3\nf 1 3 4\nf 2 5 3\n"), std::string::npos) << text;
}

TEST_F(ObjExport, FailuresNameTheFile) {
    INode* tri = core()->CreateObjectNode(NewTriObject({Point3(0, 0, 0)}, {}));
    INode* empty = core()->CreateObjectNode(nullptr);
    struct Case {
        INode* node;
        std::string path;
        int channel;
        const char* says;
    };
    const Case cases[] = {
        {tri, ObjPath("no_channel"), 2, "has no map channel 2"},
        {empty, ObjPath("no_object"), -1, "holds no object"},
        {tri, testkit::ExecutableDir() + "\\no-such-folder\\x.obj", -1, "cannot be written"},
        {nullptr, ObjPath("no_node"), -1, "no node"},
    };
    for (const Case& c : cases) {
        const ObjExportResult r = ExportObj(c.node, 0, c.path, c.channel);
        EXPECT_FALSE(r.ok) << c.says;
        EXPECT_EQ(r.error.rfind(c.path + ": ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

}  // namespace
