/*
 * Writes small and large OBJ texts beside the test program, reads them and checks the outcome.
 * Most tests go through ImportObj, which makes a scene node with a triangle or a polygon mesh, and
 * look at the mesh behind that node. The tests of indices and numbers call ReadObjFile instead and
 * look at the parsed parts, with no scene object in between. Refused files must give a null node,
 * an unchanged number of scene nodes and a message that starts with the path. Tables of cases feed
 * the parameterized tests, so a new form or fault is usually one more row.
 */
#include "host/app/obj_import.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "host/app/obj_reader.h"
#include "obj_files.h"
#include "tests/commands/uvw_file_maker.h"
#include "tests/support/case_name.h"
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

// Order is kept for vertices, texture coordinates and faces, so the tables below are the file's
// indices less one. The seam must survive as well: vertex 2 keeps one position but has coordinate
// 2 in the first face and 3 in the second.
TEST_F(ObjImport, ATriangleFileGivesATriangleMeshInTheFilesOrder) {
    const ObjImportResult r = ImportObj(WriteObj("triangles", kTriangles));
    ASSERT_NE(r.node, nullptr) << r.error;
    // The node is named after the file, without folder and extension; "obj_test_" is what ObjPath
    // puts in front.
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
    // Texture coordinates go to channel 1 only; channel 0, that of the vertex colours, must not
    // appear.
    EXPECT_FALSE(mesh.mapSupport(0));
    for (int j = 0; j < 2; ++j)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(mesh.faces[j].v[c], corners[j][c]);
            EXPECT_EQ(mesh.mapFaces(1)[j].t[c], tcorners[j][c]);
        }
    EXPECT_EQ(mesh.faces[0].getMatID(), 0);
    // With no face ahead of the first usemtl line, red takes id 0 and blue 1.
    EXPECT_EQ(mesh.faces[1].getMatID(), 1);
    EXPECT_EQ(mesh.faces[0].smGroup, 2u);  // group 2 is the second bit
    ASSERT_EQ(mesh.getNumMapVerts(1), 4);
    EXPECT_EQ(mesh.mapVerts(1)[1], UVVert(1, 0, 0.5f));
    // The file gives this coordinate two numbers, and the missing third reads as 0.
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
    // The first face comes before any usemtl line and takes id 0, so b, the first name used, gets
    // 1 and a gets 2. Going back to b gives 1 again and not a new id.
    const int expected[5] = {0, 1, 2, 1, 2};
    ASSERT_EQ(mesh.numFaces, 5);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(mesh.faces[j].getMatID(), expected[j]) << j;
    // A file without vt lines must leave the mesh without channel 1, rather than with an empty
    // one.
    EXPECT_FALSE(mesh.mapSupport(1));
}

// One face with more than three corners is enough to turn the whole file into a polygon mesh; the
// triangle at the end stays a face of three corners in it.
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
    // The corner written -3 counts back from the six vertices read so far: 6 - 3 = 3, the fourth
    // vertex, as the last corner of the second face.
    const std::vector<std::vector<int>> corners = {{0, 1, 2, 3}, {1, 4, 5, 2, 3}, {0, 1, 3}};
    // The second face's coordinates differ from its vertices, and index 2 appears twice, so the
    // two index lists cannot be taken for each other.
    const std::vector<std::vector<int>> tcorners = {{0, 1, 2, 3}, {4, 1, 2, 3, 2}, {0, 1, 3}};
    MNMap* map = mm.M(1);
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->GetFlag(MN_DEAD));
    // Channel 0 lies below channel 1 in the mesh's list of maps, so it exists here, but it must be
    // flagged dead to count as absent.
    EXPECT_TRUE(mm.M(0)->GetFlag(MN_DEAD));
    ASSERT_EQ(map->numf, 3);
    EXPECT_EQ(map->numv, 5);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(std::vector<int>(mm.F(j)->vtx, mm.F(j)->vtx + mm.F(j)->deg), corners[j]) << j;
        EXPECT_EQ(std::vector<int>(map->F(j)->tv, map->F(j)->tv + map->F(j)->deg), tcorners[j]);
        EXPECT_EQ(mm.F(j)->material, 0);
    }
    // The flag tells that the mesh's edges and its links between vertices, edges and faces have
    // been built from the face corners.
    EXPECT_TRUE(mm.GetFlag(MN_MESH_FILLED_IN));
}

// The same text gives a triangle mesh above. With alwaysPoly set only the kind of object changes:
// the second face keeps its three corners, its material and its fourth texture coordinate.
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

struct RefusedFile {
    // Names the test case and its file alike.
    const char* name;
    const char* text;  // null: no such file
    // A part of the message after the path, in most cases with the line or the face at fault.
    const char* says;
};

const RefusedFile kRefusedFiles[] = {
    {"missing", nullptr, "cannot be read: there is no such file"},
    {"zero_index", "v 0 0 0\nv 1 0 0\nv 0 1 0\n# a comment\nf 0 1 2\n", "line 5"},
    {"vertex_out_of_range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n",
     "face 2 refers to a vertex that does not exist"},
    {"texcoord_out_of_range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/2\n",
     "texture coordinate that does not exist"},
    {"two_corners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2\n", "fewer than three"},
    {"mixed_texcoords", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3\n",
     "some face corners have texture coordinates"},
    {"empty_face", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf\nf 1 2 3\n",
     "line 5: a face has no corners"},
    {"blank_face", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf   # nothing\n", "line 4: a face has no corners"},
    {"nan", "v 0 0 0\nv 1 nan 0\nv 0 1 0\nf 1 2 3\n", "line 2: \"nan\" is not finite"},
    {"inf", "v 0 0 0\nv 1 0 0\nv 0 1 -inf\nf 1 2 3\n", "line 3: \"-inf\" is not finite"},
    {"infinity", "v 0 0 0\nvt infinity 0\n", "line 2: \"infinity\" is not finite"},
    {"overflow", "v 0 0 0\nv 1e39 0 0\n", "line 2: \"1e39\" is out of the range of a float"},
    {"overflow_texcoord", "vt 0 -3.5e38\n", "line 1: \"-3.5e38\" is out of the range"},
    {"two_points", "v 0 0 0\nv 1.5.3 0 0\n", "line 2: \"1.5.3\" is not a number"},
    {"letters", "v 0 0 0\nv 1 0 zero\n", "line 2: \"zero\" is not a number"},
    {"hex", "v 0x1p3 0 0\n", "line 1: \"0x1p3\" is not a number"},
    {"short_vertex", "v 0 0 0\nv 1 2\n", "line 2: a vertex needs 3 numbers"},
    {"empty_texcoord", "vt\n", "line 1: a texture coordinate needs 1 number"},
    {"bad_corner", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", "line 4: \"x\" is not a vertex index"},
    {"corner_tail", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3z\n", "line 4: \"3z\" is not a face corner"},
    {"bad_normal", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//a 2 3\n",
     "line 4: \"a\" is not a normal index"},
    {"back_too_far", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n",
     "line 4: a face counts back past the first vertex"},
    {"texcoord_back_too_far", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/-1 2/-1 3/-2\n",
     "line 5: a face counts back past the first texture coordinate"},
    {"index_too_large", "v 0 0 0\nf 1 2 99999999999\n",
     "line 2: \"99999999999\" is not a vertex index"},
    {"bad_smoothing", "s on\n", "line 1: \"on\" is not a smoothing group"},
    {"later_vertex_missing", "v 0 0 0\nv 1 0 0\n\nf 1 2 3\nv 0 1 0\nf 1 2 4\n",
     "line 6: face 2 refers to a vertex that does not exist"},
};

class ObjImportRefused : public ObjImport, public testing::WithParamInterface<RefusedFile> {};

// A bad line may come after many good ones, so the number of nodes is compared too: a half-built
// object must not stay in the scene.
TEST_P(ObjImportRefused, AFileThatCannotBeReadOrIsMalformedCreatesNothing) {
    const RefusedFile& c = GetParam();
    const std::string path = c.text ? WriteObj(c.name, c.text) : ObjPath(c.name);
    // The case without text needs the file to be absent, whatever an earlier run left behind.
    if (!c.text) std::remove(path.c_str());
    const int nodes = core()->NumSceneNodes();
    const ObjImportResult r = ImportObj(path);
    EXPECT_EQ(r.node, nullptr);
    EXPECT_EQ(core()->NumSceneNodes(), nodes);
    EXPECT_EQ(r.error.rfind(path + ": ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Files, ObjImportRefused, testing::ValuesIn(kRefusedFiles), ByCaseName());

// A polygon of n corners around vertices 1..n with texture coordinates n..1, then a triangle.
std::string PolygonThenTriangle(int n) {
    std::string text;
    // The vertices differ in x and the coordinates in their second number, so each can be told by
    // its value.
    for (int i = 0; i < n; ++i)
        text += "v " + std::to_string(i) + " 0 0\nvt 0 " + std::to_string(i) + "\n";
    text += "f";
    // Corner i pairs vertex i with coordinate n + 1 - i. For n = 300 the line runs from 1/300 to
    // 300/1, which is 0/299 to 299/0 once read.
    for (int i = 1; i <= n; ++i) text += " " + std::to_string(i) + "/" + std::to_string(n + 1 - i);
    text += "\nf 2/1 3/2 1/3\n";
    return text;
}

struct PolygonCase {
    const char* name;
    int n;
};

// The sizes lie on both sides of what one byte can count: kept in a byte, 256 corners would read
// as 0 and 300 as 44.
const PolygonCase kPolygons[] = {
    {"255 corners", 255}, {"256 corners", 256}, {"300 corners", 300}, {"1000 corners", 1000}};

class ObjImportPolygon : public ObjImport, public testing::WithParamInterface<PolygonCase> {};

// The triangle after the polygon is the second half of the test: if the corners of the large face
// were miscounted, the small one would start at the wrong place in the list of corners.
TEST_P(ObjImportPolygon, KeepsEveryCornerAndTheFacesAfterItTheirOwn) {
    const int n = GetParam().n;
    const ObjImportResult r =
        ImportObj(WriteObj("polygon_" + std::to_string(n), PolygonThenTriangle(n)));
    ASSERT_NE(r.node, nullptr) << r.error;
    EXPECT_EQ(r.faces, 2);
    MNMesh& mm = static_cast<PolyObject*>(r.node->GetObjectRef())->mm;
    ASSERT_EQ(mm.numf, 2);
    ASSERT_EQ(mm.F(0)->deg, n);
    MNMap* map = mm.M(1);
    ASSERT_NE(map, nullptr);
    for (int c = 0; c < n; ++c) {
        ASSERT_EQ(mm.F(0)->vtx[c], c) << "corner " << c;
        // The coordinates run backwards: for n = 300, corner 0 has 299 and corner 299 has 0.
        ASSERT_EQ(map->F(0)->tv[c], n - 1 - c) << "corner " << c;
    }
    ASSERT_EQ(mm.F(1)->deg, 3);
    EXPECT_EQ(std::vector<int>(mm.F(1)->vtx, mm.F(1)->vtx + 3), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(std::vector<int>(map->F(1)->tv, map->F(1)->tv + 3), (std::vector<int>{0, 1, 2}));
    // Vertex i of the text has x = i, so the last one is found at n - 1.
    EXPECT_EQ(mm.P(n - 1), Point3(float(n - 1), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ObjImportPolygon, testing::ValuesIn(kPolygons), ByCaseName());

TEST_F(ObjImport, EveryCornerFormAndTheLinesItPassesOverAreRead) {
    // Normals, groups, objects, libraries, points and lines are passed over; a fourth vertex
    // number (w) and a third texture number (w) are as other programs write them.
    const std::string withTexcoords =
        "\xEF\xBB\xBFmtllib scene.mtl\r\n"
        "o thing\r\n"
        "v 0 0 0 1\r\n"
        "v\t+1.5 0 0\r\n"
        "  v 1 1 0   # a comment\r\n"
        "v 0 1e-2 .5\r\n"
        "vn 0 0 1\r\n"
        "vt 0 0\r\n"
        "vt 1 0 0.25\r\n"
        "vt 1 1\r\n"
        "vt 0.5\r\n"
        "g side\r\n"
        "s off\r\n"
        "f 1/1 2/2/1 3/3/1\r\n"
        "s 3\r\n"
        "f -4/-4 -2/-2 -1/-1\r\n"
        "p 1\r\n"
        "l 1 2\r\n"
        "f 1/1 3/3 4/4";  // no line feed at the end
    // The text starts with a UTF-8 byte order mark and ends its lines with a carriage return and a
    // line feed. Neither may reach a keyword or a number: a mark left in place would hide the
    // first keyword, and a carriage return would cling to the last number of a line.
    const ObjImportResult r = ImportObj(WriteObj("forms_texcoords", withTexcoords));
    ASSERT_NE(r.node, nullptr) << r.error;
    Mesh& mesh = static_cast<TriObject*>(r.node->GetObjectRef())->mesh;
    ASSERT_EQ(mesh.numVerts, 4);
    EXPECT_EQ(mesh.verts[1], Point3(1.5f, 0, 0));
    // Read from "0 1e-2 .5", an exponent and a number without a digit before its point.
    EXPECT_EQ(mesh.verts[3], Point3(0, 0.01f, 0.5f));
    ASSERT_EQ(mesh.numFaces, 3);
    // With four vertices and four coordinates read, -4, -2 and -1 are 0, 2 and 3, the same as the
    // last face gives as 1, 3 and 4. Each corner has equal vertex and coordinate indices, so one
    // table serves both checks.
    const unsigned corners[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 3}};
    for (int j = 0; j < 3; ++j)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(mesh.faces[j].v[c], corners[j][c]) << j;
            EXPECT_EQ(mesh.mapFaces(1)[j].t[c], corners[j][c]) << j;
        }
    // "s off" means no group, which is 0. "s 3" sets the third bit, 1 << 2 = 4, and stays in force
    // for the last face, as no other s line follows.
    EXPECT_EQ(mesh.faces[0].smGroup, 0u);
    EXPECT_EQ(mesh.faces[1].smGroup, 4u);
    EXPECT_EQ(mesh.faces[2].smGroup, 4u);
    ASSERT_EQ(mesh.getNumMapVerts(1), 4);
    EXPECT_EQ(mesh.mapVerts(1)[1], UVVert(1, 0, 0.25f));
    // Written as "vt 0.5": one number is enough, and the other two are 0.
    EXPECT_EQ(mesh.mapVerts(1)[3], UVVert(0.5f, 0, 0));

    const char* withoutTexcoords =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n"
        "f 1//1 2//1 3//1 4//1\n"
        "f\t4 3 -3\n";
    // In "1//1" the middle is empty and the last number is a normal, so the corner has no texture
    // coordinate. The second face mixes both ways of counting: 4, 3 and -3 with four vertices are
    // 3, 2 and 4 - 3 = 1.
    const ObjImportResult q = ImportObj(WriteObj("forms_plain", withoutTexcoords));
    ASSERT_NE(q.node, nullptr) << q.error;
    MNMesh& mm = static_cast<PolyObject*>(q.node->GetObjectRef())->mm;
    ASSERT_EQ(mm.numf, 2);
    EXPECT_EQ(std::vector<int>(mm.F(0)->vtx, mm.F(0)->vtx + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(mm.F(1)->vtx, mm.F(1)->vtx + 3), (std::vector<int>{3, 2, 1}));
    // Either form means that the mesh has no texture coordinates: no map at all, or one flagged
    // dead.
    EXPECT_TRUE(mm.M(1) == nullptr || mm.M(1)->GetFlag(MN_DEAD));
}

struct NoFacesCase {
    const char* name;
    const char* text;
};

// The last case has vertices but only points and lines, which are passed over, so it counts as
// having no faces just like the empty file.
const NoFacesCase kNoFaces[] = {
    {"empty", ""},
    {"comments", "# nothing but a comment\n\n"},
    {"points_and_lines", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2 3\nl 1 2\nl 2 3 1\n"},
};

class ObjImportOfNoFaces : public ObjImport, public testing::WithParamInterface<NoFacesCase> {};

// The caller refuses such a model; the reader says how many faces it found.
TEST_P(ObjImportOfNoFaces, MakesANodeOfNoneAndSaysSo) {
    const ObjImportResult r = ImportObj(WriteObj(GetParam().name, GetParam().text));
    ASSERT_NE(r.node, nullptr) << r.error;
    EXPECT_EQ(r.faces, 0);
    // With no face that is not a triangle, the object is a triangle mesh, and the cast relies on
    // that.
    EXPECT_EQ(static_cast<TriObject*>(r.node->GetObjectRef())->mesh.numFaces, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ObjImportOfNoFaces, testing::ValuesIn(kNoFaces), ByCaseName());

// Each makes its file and gives its path.
struct NoTextCase {
    const char* name;
    // Called by the test and not when the table is set up, so each file is made only when its own
    // case runs.
    std::string (*make)();
};

const NoTextCase kNoText[] = {
    {"noise",
     [] {
         std::mt19937 random(7);
         // The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
         std::string noise(4096, '\0');
         for (char& b : noise) b = char(random());
         return WriteObj("noise", noise);
     }},
    // Text at first, then a stray zero byte in the second run of lines.
    {"a zero byte later",
     [] {
         std::string zeroLater;
         // 600000 lines of 8 bytes are 4.8 million bytes of good text, so a look at the start of
         // the file alone would not find the zero byte.
         for (int i = 0; i < 600000; ++i) zeroLater += "v 0 0 0\n";
         // The length has to be given: a string made from the bare literal would end at its zero
         // byte.
         zeroLater += std::string("v 1\0 0 0\n", 10);
         return WriteObj("zero_later", zeroLater);
     }},
    {"a UVW file",
     [] {
         const std::string uvw = ObjPath("a_uvw_file");
         WriteUVWFileAt(uvw, {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)}, {{{0, 1, 2}, 0}});
         return uvw;
     }},
    {"a control character",
     [] { return WriteObj("control", "v 0 0 0\nv 1 0 0\x01\nv 0 1 0\nf 1 2 3\n"); }},
};

class ObjImportOfNoText : public ObjImport, public testing::WithParamInterface<NoTextCase> {};

TEST_P(ObjImportOfNoText, IsRefusedAsSuch) {
    const std::string path = GetParam().make();
    const int nodes = core()->NumSceneNodes();
    const ObjImportResult r = ImportObj(path);
    EXPECT_EQ(r.node, nullptr);
    EXPECT_EQ(core()->NumSceneNodes(), nodes);
    // The whole message is compared: a file that is not text is refused as a whole, with no line
    // number, unlike a malformed line in a text file.
    EXPECT_EQ(r.error, path + ": is not a text OBJ file");
}

INSTANTIATE_TEST_SUITE_P(Files, ObjImportOfNoText, testing::ValuesIn(kNoText), ByCaseName());

TEST_F(ObjImport, ADeviceIsRefusedAsSuch) {
    // On Windows, NUL opens like a file and reads as empty. Without a check it would pass for an
    // empty OBJ file, which gives a node with no faces and no error.
    EXPECT_EQ(ImportObj("NUL").error, "NUL: cannot be read: it is a device, not a file");
}

// Indices of every length, each ended by what may follow one: a blank, a slash, a comment, a
// carriage return, the line feed, or the end of the file with fewer than eight bytes left.
struct IndexCase {
    const char* name;
    // One case puts two faces here, so their corners follow each other in the expected list.
    const char* face;             // the file's last line, after its vertices and coordinates
    std::vector<int> corners;     // 0-based, as read
    std::vector<int> texCorners;  // empty without coordinates
};

// Enough vertices for an index of seven digits to exist; a smaller file would have it refused as
// out of range.
constexpr int kIndexVertices = 1234567;

// Expected values are the written ones less one. Counting back, -1 is the last vertex, 1234566,
// and -1234567 the first, 0. The last two cases have no line feed, so the final index ends where
// the file does, once after a single digit and once after seven.
const IndexCase kIndexCases[] = {
    {"one to seven digits",
     "f 1 22 333 4444 55555 666666 1234567\n",
     {0, 21, 332, 4443, 55554, 666665, 1234566},
     {}},
    {"leading zeros", "f 0001 02 0000003\n", {0, 1, 2}, {}},
    {"with coordinates", "f 7/1 1234567/2 89/3/4\n", {6, 1234566, 88}, {0, 1, 2}},
    {"a comment and a carriage return", "f 3 2 1#x\r\nf 10 20 30\r\n", {2, 1, 0, 9, 19, 29}, {}},
    {"counted back", "f -1 -1234567 100\n", {kIndexVertices - 1, 0, 99}, {}},
    {"at the end of the file", "f 4 5 6", {3, 4, 5}, {}},
    {"long at the end of the file", "f 1 2 1234567", {0, 1, 1234566}, {}},
};

class ObjImportIndices : public ObjImport, public testing::WithParamInterface<IndexCase> {};

TEST_P(ObjImportIndices, ReadAsWritten) {
    // Built by the first case and shared by the rest, as it holds 1234567 lines of 8 bytes, close
    // to ten million. The three coordinates after the vertices are there for the case that uses
    // them.
    static const std::string vertices = [] {
        std::string text;
        for (int i = 0; i < kIndexVertices; ++i) text += "v 0 0 0\n";
        return text + "vt 0 0\nvt 1 0\nvt 0 1\n";
    }();
    const IndexCase& c = GetParam();
    const std::string path = WriteObj("indices", vertices + c.face);
    ObjData data;
    std::string error;
    ASSERT_TRUE(ReadObjFile(path, data, error)) << error;
    std::vector<int> corners, texCorners;
    // The reader may hand the file back in several parts. Put together in their order they must
    // give the corners as in the file, and the indices in them already count from the start of the
    // whole file, so nothing is added here.
    for (const ObjPart& part : data.parts) {
        corners.insert(corners.end(), part.corners.begin(), part.corners.end());
        texCorners.insert(texCorners.end(), part.texCorners.begin(), part.texCorners.end());
    }
    EXPECT_EQ(corners, c.corners);
    // Without coordinates in the face the list must be empty, though the file does have vt lines.
    EXPECT_EQ(texCorners, c.texCorners);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ObjImportIndices, testing::ValuesIn(kIndexCases), ByCaseName());

// Numbers as modelling programs write them, and those around them that are read another way:
// each must read as the nearest float, as the compiler reads the same text.
struct NumberCase {
    const char* name;
    const char* line;  // a vertex line, the file's last
    Point3 expected;
};

// The expected values are literals of the same numbers, so the compiler does the rounding that the
// reader must match. Integers up to 2^24 = 16777216 all fit a float exactly; 16.777217 has the
// digits 16777217, one past that, and a reader that turns digits into a float before placing the
// point would round twice.
const NumberCase kNumberCases[] = {
    {"six decimals", "v 0.123456 -1.300000 2.099999\n", Point3(0.123456f, -1.3f, 2.099999f)},
    {"a negative zero and integers", "v -0.000000 7 -12\n", Point3(-0.0f, 7.0f, -12.0f)},
    {"the largest exact mantissa and past it", "v 16.777216 16.777217 167772.17\n",
     Point3(16.777216f, 16.777217f, 167772.17f)},
    {"a sign, a bare point, a comment", "v +2.5 1. 3.25#c\n", Point3(2.5f, 1.0f, 3.25f)},
    {"eight digits and more", "v 12345678 0.123456789 -98765.4321\n",
     Point3(12345678.0f, 0.123456789f, -98765.4321f)},
    {"exponents and no leading digit", "v 1e3 .5 -.25\n", Point3(1000.0f, 0.5f, -0.25f)},
    {"tabs and a carriage return", "v\t0.5\t\t0.25 0.125\r\n", Point3(0.5f, 0.25f, 0.125f)},
    {"at the end of the file", "v 1.5 2 0.75", Point3(1.5f, 2.0f, 0.75f)},
};

class ObjImportNumbers : public ObjImport, public testing::WithParamInterface<NumberCase> {};

// Reading a number a single bit off would pass a check with a tolerance, so none is used.
TEST_P(ObjImportNumbers, ReadAsTheNearestFloat) {
    const NumberCase& c = GetParam();
    const std::string path = WriteObj("numbers", std::string("v 0 0 0\n") + c.line);
    ObjData data;
    std::string error;
    ASSERT_TRUE(ReadObjFile(path, data, error)) << error;
    ASSERT_EQ(data.positions, 2u);
    // The line under test is the file's last, so its vertex is the last position of the last part.
    const Point3 got = data.parts.back().positions.back();
    for (int i = 0; i < 3; ++i) {
        // Bit for bit: a negative zero is not a zero.
        uint32_t gotBits, expectedBits;
        // Copying the bytes is the defined way to see a float as an integer; reading it through a
        // pointer of another type is not.
        std::memcpy(&gotBits, &got[i], sizeof gotBits);
        std::memcpy(&expectedBits, &c.expected[i], sizeof expectedBits);
        EXPECT_EQ(gotBits, expectedBits) << "number " << i << ": " << got[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ObjImportNumbers, testing::ValuesIn(kNumberCases), ByCaseName());

}  // namespace
