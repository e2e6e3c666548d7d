#include "host/app/obj_import.h"

#include <gtest/gtest.h>

#include "obj_files.h"
#include "tests/support/scene_fixture.h"

namespace {

class ObjImport : public SceneTest {};

// Two triangles over four vertices, with a seam: vertex 2 has texture coordinates 2 and 3.
const char* kTriangles =
    "# two triangles\n"
    "v 0 0 0\n"
    "v 1.5 0 -2\n"
    "v 0 1 0.25\n"
    "v 1 1 0\n"
    "vt 0 0\n"
    "vt 1 0 0.5\n"
    "vt 0 1\n"
    "vt 0.5 0.5\n"
    "usemtl red\n"
    "s 2\n"
    "f 1/1 2/2 3/3\n"
    "usemtl blue\n"
    "f 2/2 4/1 3/4\n";

TEST_F(ObjImport, ATriangleFileGivesATriangleMeshInTheFilesOrder) {
    const ObjImportResult r = ImportObj(WriteObj("triangles", kTriangles));
    ASSERT_NE(r.node, nullptr) << r.error;
    EXPECT_STREQ(r.node->GetName(), "obj_test_triangles");
    Object* obj = r.node->GetObjectRef();
    ASSERT_TRUE(obj->IsSubClassOf(triObjectClassID));
    Mesh& mesh = static_cast<TriObject*>(obj)->mesh;

    ASSERT_EQ(mesh.numVerts, 4);
    EXPECT_EQ(mesh.verts[1], Point3(1.5f, 0, -2));
    EXPECT_EQ(mesh.verts[2], Point3(0, 1, 0.25f));
    ASSERT_EQ(mesh.numFaces, 2);
    const unsigned corners[2][3] = {{0, 1, 2}, {1, 3, 2}};
    const unsigned tcorners[2][3] = {{0, 1, 2}, {1, 0, 3}};
    ASSERT_TRUE(mesh.mapSupport(1));
    EXPECT_FALSE(mesh.mapSupport(0));
    for (int j = 0; j < 2; ++j)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(mesh.faces[j].v[c], corners[j][c]);
            EXPECT_EQ(mesh.mapFaces(1)[j].t[c], tcorners[j][c]);
        }
    EXPECT_EQ(mesh.faces[0].getMatID(), 0);
    EXPECT_EQ(mesh.faces[1].getMatID(), 1);
    EXPECT_EQ(mesh.faces[0].smGroup, 2u);  // group 2 is the second bit
    ASSERT_EQ(mesh.getNumMapVerts(1), 4);
    EXPECT_EQ(mesh.mapVerts(1)[1], UVVert(1, 0, 0.5f));
    EXPECT_EQ(mesh.mapVerts(1)[3], UVVert(0.5f, 0.5f, 0));
}

TEST_F(ObjImport, MaterialIdsFollowTheOrderOfFirstUse) {
    const char* text =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "f 1 2 3\n"
        "usemtl b\nf 1 2 3\n"
        "usemtl a\nf 1 2 3\n"
        "usemtl b\nf 1 2 3\n"
        "usemtl unused\nusemtl a\nf 1 2 3\n";
    const ObjImportResult r = ImportObj(WriteObj("materials", text));
    ASSERT_NE(r.node, nullptr) << r.error;
    Mesh& mesh = static_cast<TriObject*>(r.node->GetObjectRef())->mesh;
    const int expected[5] = {0, 1, 2, 1, 2};
    ASSERT_EQ(mesh.numFaces, 5);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(mesh.faces[j].getMatID(), expected[j]) << j;
    EXPECT_FALSE(mesh.mapSupport(1));
}

TEST_F(ObjImport, AnyFaceThatIsNoTriangleGivesAPolygonMesh) {
    const char* text =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0\n"
        "usemtl m\n"
        "f 1/1 2/2 3/3 4/4\n"
        "f 2/5 5/2 6/3 3/4 -3/3\n"
        "f 1/1 2/2 4/4\n";
    const ObjImportResult r = ImportObj(WriteObj("polygons", text));
    ASSERT_NE(r.node, nullptr) << r.error;
    Object* obj = r.node->GetObjectRef();
    ASSERT_TRUE(obj->IsSubClassOf(polyObjectClassID));
    MNMesh& mm = static_cast<PolyObject*>(obj)->mm;
    ASSERT_EQ(mm.numv, 6);
    ASSERT_EQ(mm.numf, 3);
    const std::vector<std::vector<int>> corners = {{0, 1, 2, 3}, {1, 4, 5, 2, 3}, {0, 1, 3}};
    const std::vector<std::vector<int>> tcorners = {{0, 1, 2, 3}, {4, 1, 2, 3, 2}, {0, 1, 3}};
    MNMap* map = mm.M(1);
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->GetFlag(MN_DEAD));
    EXPECT_TRUE(mm.M(0)->GetFlag(MN_DEAD));
    ASSERT_EQ(map->numf, 3);
    EXPECT_EQ(map->numv, 5);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(std::vector<int>(mm.F(j)->vtx, mm.F(j)->vtx + mm.F(j)->deg), corners[j]) << j;
        EXPECT_EQ(std::vector<int>(map->F(j)->tv, map->F(j)->tv + map->F(j)->deg), tcorners[j]);
        EXPECT_EQ(mm.F(j)->material, 0);
    }
    EXPECT_TRUE(mm.GetFlag(MN_MESH_FILLED_IN));
}

TEST_F(ObjImport, APolygonMeshCanBeAskedForEvenForTriangles) {
    ObjImportOptions options;
    options.alwaysPoly = true;
    const ObjImportResult r = ImportObj(WriteObj("triangles_as_poly", kTriangles), options);
    ASSERT_NE(r.node, nullptr) << r.error;
    ASSERT_TRUE(r.node->GetObjectRef()->IsSubClassOf(polyObjectClassID));
    MNMesh& mm = static_cast<PolyObject*>(r.node->GetObjectRef())->mm;
    EXPECT_EQ(mm.numf, 2);
    EXPECT_EQ(mm.F(1)->deg, 3);
    EXPECT_EQ(mm.F(1)->material, 1);
    EXPECT_EQ(mm.M(1)->F(1)->tv[2], 3);
}

TEST_F(ObjImport, AFileThatCannotBeReadOrIsMalformedCreatesNothing) {
    struct Case {
        const char* name;
        const char* text;  // null: no such file
        const char* says;
    };
    const Case cases[] = {
        {"missing", nullptr, "cannot be read"},
        {"zero_index", "v 0 0 0\nv 1 0 0\nv 0 1 0\n# a comment\nf 0 1 2\n", "line 5"},
        {"vertex_out_of_range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n",
         "face 2 refers to a vertex that does not exist"},
        {"texcoord_out_of_range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/2\n",
         "texture coordinate that does not exist"},
        {"two_corners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2\n", "fewer than three"},
        {"mixed_texcoords", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3\n",
         "some face corners have texture coordinates"},
    };
    for (const Case& c : cases) {
        const std::string path = c.text ? WriteObj(c.name, c.text) : ObjPath(c.name);
        if (!c.text) std::remove(path.c_str());
        const int nodes = core()->NumSceneNodes();
        const ObjImportResult r = ImportObj(path);
        EXPECT_EQ(r.node, nullptr) << c.name;
        EXPECT_EQ(core()->NumSceneNodes(), nodes) << c.name;
        EXPECT_EQ(r.error.rfind(path + ": ", 0), 0u) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
    }
}

}  // namespace
