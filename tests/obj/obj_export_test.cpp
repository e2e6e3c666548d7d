/*
 * Builds small and very large meshes in a scene, exports a node to OBJ text and checks what lands
 * on disk. Short files are compared as whole texts; round trips go through the importer instead
 * and compare vertices, faces, map indices and material ids with the mesh that went out. The
 * failure tests look at the error text and at a file that was there before. The large meshes have
 * more lines than one run of kRunItems, so their text is joined from several pieces. The last two
 * tests drive the run writer directly, in the order an export needs: open the output file, write
 * the runs, commit.
 */
#include "host/app/obj_export.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "host/app/obj_import.h"
#include "host/app/run_writer.h"
#include "obj_files.h"
#include "tests/support/case_name.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/scene_fixture.h"

namespace {

class ObjExport : public SceneTest {};

// The texts are compared whole, so the order of the lines, the spacing and the line ends all
// count. Indices go from 0-based in the mesh to 1-based in the file: the first face has vertices
// 0, 1, 2 and map vertices 0, 1, 1, which gives "f 1/1 2/2 3/2".
TEST_F(ObjExport, WritesPositionsOneChannelAndPerCornerIndices) {
    TriObject* tri = NewTriObject({Point3(0, 0, 0), Point3(1.5f, 0, 0), Point3(0, 0.1f, -2)},
                                  {{{0, 1, 2}}, {{2, 1, 0}}});
    Mesh& mesh = tri->mesh;
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, 2);
    // Map vertex 0 is left as it was allocated, and the expected "vt 0 0 0" relies on it reading
    // as zeros.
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

    // Without a channel argument no coordinates go out, though the mesh still has channel 1: the
    // vt lines are gone and the corners are bare vertex indices.
    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    EXPECT_EQ(ReadText(path),
              "# written by the Tavrin host\n"
              "v 0 0 0\nv 1.5 0 0\nv 0 0.1 -2\n"
              "usemtl mat0\n"
              "f 1 2 3\nf 3 2 1\n");

    // Each run of one material id is a group of its own.
    mesh.faces[1].setMatID(7);
    // The mesh is changed in place after its node was made, and the export must see the new id.
    // The id becomes part of the name, 7 giving "mat7", and the second face now needs a usemtl
    // line of its own.
    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    EXPECT_EQ(ReadText(path),
              "# written by the Tavrin host\n"
              "v 0 0 0\nv 1.5 0 0\nv 0 0.1 -2\n"
              "usemtl mat0\nf 1 2 3\nusemtl mat7\nf 3 2 1\n");
}

// Colours live in channel 0, but an OBJ file has one set of vt lines and does not say which
// channel they came from. The importer puts them in channel 1, so the test writes channel 0 and
// compares it with channel 1 of the mesh read back.
TEST_F(ObjExport, APolygonMeshRoundTripsWithItsVertexColours) {
    PolyObject* poly = NewPolyObject(
        {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0.5f, 0)},
        {{0, 1, 2, 3}, {1, 4, 2}});
    MNMesh& mm = poly->mm;
    mm.SetMapNum(1);
    MNMap* colours = mm.M(0);
    // A map flagged MN_DEAD counts as no channel at all, so the flag has to go before the map is
    // filled and exported.
    colours->ClearFlag(MN_DEAD);
    colours->setNumVerts(3);
    colours->V(0) = UVVert(1, 0, 0);
    colours->V(1) = UVVert(0, 1, 0);
    colours->V(2) = UVVert(0, 0, 1);
    colours->setNumFaces(2);
    // These map corners differ from the vertex corners {0, 1, 2, 3} and {1, 4, 2}, and both repeat
    // an index. An export that wrote vertex indices in place of map indices would fail here.
    const int quad[4] = {0, 1, 2, 1}, tri[3] = {2, 2, 0};
    colours->F(0)->MakePoly(4, quad);
    colours->F(1)->MakePoly(3, tri);
    INode* node = core()->CreateObjectNode(poly);

    const std::string path = ObjPath("export_poly");
    const ObjExportResult r = ExportObj(node, 0, path, 0);
    ASSERT_TRUE(r.ok) << r.error;
    const ObjImportResult back = ImportObj(path);
    ASSERT_NE(back.node, nullptr) << back.error;
    // The quad makes the importer choose a polygon object. The cast on the next line depends on
    // that, so a triangle object has to stop the test first.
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

// A patch object has no faces of its own to write. The first two expected triangles share the edge
// from 1 to 3, which is one four-cornered patch 1 2 3 4 cut along its diagonal; the third is the
// patch 2 5 3. Only the face lines are looked for, not the vertices before them.
TEST_F(ObjExport, APatchObjectGoesOutAsTheTrianglesOfItsCorners) {
    INode* node = core()->CreateObjectNode(NewQuadAndTriPatchObject(0, 0));
    const std::string path = ObjPath("export_patch");
    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("f 1 2 3\nf 1 3 4\nf 2 5 3\n"), std::string::npos) << text;
}

// What the case hands to the exporter: a node with a small mesh, a node whose object is null, or a
// null node pointer.
enum class ExportedNode { mesh, empty, none };

struct ExportFailure {
    const char* name;
    ExportedNode node;
    // A std::string and not a literal, as the paths are put together from the test program's
    // folder when the table is set up, before any test runs.
    std::string path;
    // Only the first case asks for a channel, one its mesh does not have; -1 stands in the cases
    // that fail for another reason.
    int channel;
    // A part of the message, looked for anywhere in it; the path at its start is checked apart
    // from this.
    const char* says;
};

const ExportFailure kExportFailures[] = {
    {"no such channel", ExportedNode::mesh, ObjPath("no_channel"), 2, "has no map channel 2"},
    {"no object", ExportedNode::empty, ObjPath("no_object"), -1, "holds no object"},
    {"no such folder", ExportedNode::mesh, automation::ExecutableDir() + "\\no-such-folder\\x.obj",
     -1, "cannot be written"},
    {"no node", ExportedNode::none, ObjPath("no_node"), -1, "no node"},
};

class ObjExportFailure : public ObjExport, public testing::WithParamInterface<ExportFailure> {};

// Each failure must come back as a result with ok false and a message, even for a null node, where
// the path is all there is to name.
TEST_P(ObjExportFailure, NamesTheFile) {
    const ExportFailure& c = GetParam();
    INode* node = nullptr;
    if (c.node == ExportedNode::mesh)
        node = core()->CreateObjectNode(NewTriObject({Point3(0, 0, 0)}, {}));
    if (c.node == ExportedNode::empty) node = core()->CreateObjectNode(nullptr);
    const ObjExportResult r = ExportObj(node, 0, c.path, c.channel);
    EXPECT_FALSE(r.ok);
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // message begins with the path, a colon and a blank.
    EXPECT_EQ(r.error.rfind(c.path + ": ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Exports, ObjExportFailure, testing::ValuesIn(kExportFailures),
                         ByCaseName());

// Compares the bytes because == takes -0.0f and 0.0f for equal, and a lost sign would go unseen.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The values sit at the edges of what a float holds: the largest of either sign, the smallest
// normal and denormal ones, a negative zero, and neighbours of 1 and 0.3 that too few digits would
// round away. 16777217 has no float of its own, so the compiler already stores 16777216, which is
// the text expected below.
TEST_F(ObjExport, NumbersAreTheShortestTextThatReadsBackAsTheSameFloat) {
    const float hard[] = {0.1f,
                          1.0f / 3.0f,
                          -2.5e-7f,
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          -0.0f,
                          16777217.0f,
                          123456789.0f,
                          std::nextafter(1.0f, 2.0f),
                          std::nextafter(0.3f, 0.0f)};
    const int n = int(sizeof hard / sizeof hard[0]);
    std::vector<Point3> points;
    // Each value is used once as x and once, from the other end of the array, as y, while z tells
    // the rows apart. With twelve values, row 3 pairs hard[3], the largest float, with hard[8],
    // giving "v 3.4028235e+38 16777216 3".
    for (int i = 0; i < n; ++i) points.push_back(Point3(hard[i], hard[n - 1 - i], float(i)));
    INode* node = core()->CreateObjectNode(NewTriObject(points, {{{0, 1, 2}}}));
    const std::string path = ObjPath("export_floats");
    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    const std::string text = ReadText(path);
    // The line feeds at both ends make this match a whole line; without them a number with extra
    // digits in front or behind could pass.
    EXPECT_NE(text.find("\nv 0.1 0.29999998 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nv 3.4028235e+38 16777216 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nv 1e-45 1.1754944e-38 6\n"), std::string::npos) << text;

    const ObjImportResult back = ImportObj(path);
    ASSERT_NE(back.node, nullptr) << back.error;
    Mesh& read = static_cast<TriObject*>(back.node->GetObjectRef())->mesh;
    ASSERT_EQ(read.numVerts, n);
    for (int i = 0; i < n; ++i) {
        // The shortest text is worth having only if nothing is lost, so the values read back are
        // held against the originals bit by bit, the sign of zero included.
        EXPECT_TRUE(SameBits(read.verts[i].x, points[i].x)) << i << ": " << read.verts[i].x;
        EXPECT_TRUE(SameBits(read.verts[i].y, points[i].y)) << i << ": " << read.verts[i].y;
    }
}

// Two failures of different kinds: a channel the mesh lacks, then a target that may not be
// replaced. After both, the old text must still be there in full, so an export must not empty the
// target before it knows it can finish.
TEST_F(ObjExport, AFailedExportLeavesTheFileThatWasThere) {
    INode* tri = core()->CreateObjectNode(NewTriObject({Point3(0, 0, 0)}, {}));
    const std::string path = ObjPath("export_kept");
    // WriteObj makes its path from the same name through ObjPath, so this is the very file that
    // the exports below aim at.
    WriteObj("export_kept", "# the old file\n");
    EXPECT_FALSE(ExportObj(tri, 0, path, 3).ok);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    const ObjExportResult r = ExportObj(tri, 0, path);
    // The attribute comes off before anything is checked; a file left read-only would make the
    // next run of this test fail to write its old text.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(r.error, path + ": is read-only");
    EXPECT_EQ(ReadText(path), "# the old file\n");
}

// Many blocks of text, with word of progress on the way.
TEST_F(ObjExport, ALargeMeshIsWrittenWholeInBlocks) {
    // Gives 401 * 401 = 160801 vertices and 400 * 400 = 160000 quads.
    constexpr int kSide = 400;
    std::vector<Point3> verts;
    for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i)
            verts.push_back(Point3(i * 0.01f - 1.7f, j * 0.013f + 0.21f, float((i * j) % 7) / 3));
    std::vector<std::vector<int>> faces;
    std::vector<MtlID> materials;
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            // The cell's first corner; a row holds kSide + 1 = 401 vertices. For i = 2, j = 1 it
            // is 403, and the quad is 403, 404, 805, 804, once around the cell.
            const int a = j * (kSide + 1) + i;
            faces.push_back({a, a + 1, a + kSide + 2, a + kSide + 1});
            // Four bands of 100 rows with ids 0 to 3, rising along the faces. The importer numbers
            // materials by first use, so these ids come back unchanged; in another order they
            // would not.
            materials.push_back(MtlID(j / 100));
        }
    PolyObject* poly = NewPolyObject(verts, faces, materials);
    MNMesh& mm = poly->mm;
    mm.SetMapNum(2);
    MNMap* map = mm.M(1);
    map->ClearFlag(MN_DEAD);
    map->setNumVerts(mm.numv);
    // x and y are swapped against the vertex, so a mix-up of v and vt lines cannot give equal
    // values.
    for (int i = 0; i < mm.numv; ++i) map->V(i) = UVVert(verts[i].y, verts[i].x, 0.5f);
    map->setNumFaces(mm.numf);
    for (int j = 0; j < mm.numf; ++j) map->F(j)->MakePoly(4, faces[j].data());
    INode* node = core()->CreateObjectNode(poly);

    const std::string path = ObjPath("export_large");
    // Word of progress goes to stderr. The capture is ended right after the export and before the
    // first assertion, which could otherwise leave the test with stderr still held back.
    testing::internal::CaptureStderr();
    const ObjExportResult r = ExportObj(node, 0, path, 1);
    const std::string told = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(told.find("writing " + path + ":  50%\n"), std::string::npos) << told;
    EXPECT_NE(told.find("writing " + path + ": done\n"), std::string::npos) << told;

    const ObjImportResult back = ImportObj(path);
    ASSERT_NE(back.node, nullptr) << back.error;
    MNMesh& read = static_cast<PolyObject*>(back.node->GetObjectRef())->mm;
    ASSERT_EQ(read.numv, mm.numv);
    // ASSERT and not EXPECT inside these loops: one shifted line would otherwise report a failure
    // for nearly every one of the 160801 vertices.
    for (int i = 0; i < mm.numv; ++i) ASSERT_EQ(read.P(i), mm.P(i)) << i;
    ASSERT_EQ(read.numf, mm.numf);
    ASSERT_EQ(read.M(1)->numv, map->numv);
    for (int i = 0; i < map->numv; ++i) ASSERT_EQ(read.M(1)->V(i), map->V(i)) << i;
    for (int j = 0; j < mm.numf; ++j) {
        ASSERT_EQ(std::vector<int>(read.F(j)->vtx, read.F(j)->vtx + 4), faces[j]) << j;
        ASSERT_EQ(std::vector<int>(read.M(1)->F(j)->tv, read.M(1)->F(j)->tv + 4), faces[j]) << j;
        ASSERT_EQ(read.F(j)->material, materials[j]) << j;
    }
}

// A large object is formatted in pieces on several threads: a material group that starts on
// the first face of a piece, one that runs on across pieces, and dead faces around a piece's
// edge must come out as from one pass.
constexpr int kPieceFaces = 140000;
// The first face of the second piece, after the three vertex lines.
constexpr int kSecondPiece = int(kRunItems) - 3;
// The test of dead faces counts two dead ranges apart, one around the pieces' edge up to
// kSecondPiece + 7 and one from 99990 on. If a larger kRunItems made them overlap, its expected
// count would be wrong, so the build stops instead.
static_assert(kSecondPiece + 7 < 99990, "the pieces' edge lies before the material group");

// The faces of the large meshes all use the same three vertices, so the expected text is one line
// repeated, and only the number of lines and the places of the usemtl lines can differ.
std::string Faces(int count) {
    std::string text;
    for (int j = 0; j < count; ++j) text += "f 1 2 3\n";
    return text;
}

// Where a long text first differs from the expected one, with what follows there in each.
std::string Difference(const std::string& got, const std::string& expected) {
    // An empty result means equal, which is why callers compare it with "". Comparing the texts
    // themselves would print both, over a megabyte each, on a failure.
    if (got == expected) return "";
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    // When one text is the beginning of the other, the loop stops at the shorter one's length;
    // substr accepts that position and gives an empty string, so the message shows which text
    // ended early.
    return "differs at " + std::to_string(at) + ": got \"" + got.substr(at, 40) +
           "\", expected \"" + expected.substr(at, 40) + "\"";
}

const char kThreeVertices[] = "# written by the Tavrin host\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";

// The id changes on exactly the first face of the second piece. The piece has to compare with the
// last face of the piece before it: the usemtl line must come once, neither missing nor doubled.
TEST_F(ObjExport, MaterialGroupsAreTheSameAcrossThePiecesOfALargeMesh) {
    // 3 vertex lines, then faces: the second piece starts on face kSecondPiece.
    std::vector<std::array<int, 3>> faces(kPieceFaces, {{0, 1, 2}});
    TriObject* tri = NewTriObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)}, faces);
    for (int j = kSecondPiece; j < kPieceFaces; ++j) tri->mesh.faces[j].setMatID(1);
    INode* node = core()->CreateObjectNode(tri);

    const std::string path = ObjPath("export_pieces_tri");
    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    // The brackets join the literal to a std::string first; kThreeVertices and a bare literal are
    // both char arrays and cannot be added.
    EXPECT_EQ(Difference(ReadText(path), kThreeVertices + ("usemtl mat0\n" + Faces(kSecondPiece)) +
                                             "usemtl mat1\n" + Faces(kPieceFaces - kSecondPiece)),
              "");
}

// A dead face gives no line, but its item still takes a place in a run, so pieces come out shorter
// than others. The group lines must follow the live faces: mat0 has to appear although the first
// three faces are dead, and mat2 although the ten before it are.
TEST_F(ObjExport, DeadFacesAroundTheEdgeOfAPieceAreLeftOut) {
    std::vector<std::vector<int>> faces(kPieceFaces, {0, 1, 2});
    std::vector<MtlID> materials(kPieceFaces, 0);
    for (int j = 100000; j < kPieceFaces; ++j) materials[j] = 2;
    PolyObject* poly =
        NewPolyObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)}, faces, materials);
    // Dead: the first three faces, eleven around the second piece's first face, and the ten
    // before the group of material 2.
    for (int j = 0; j < kPieceFaces; ++j)
        if (j < 3 || (j >= kSecondPiece - 3 && j <= kSecondPiece + 7) || (j >= 99990 && j < 100000))
            poly->mm.F(j)->SetFlag(MN_DEAD);
    INode* node = core()->CreateObjectNode(poly);

    const std::string path = ObjPath("export_pieces_poly");
    ASSERT_TRUE(ExportObj(node, 0, path).ok);
    // Of the 100000 faces with material 0, 3 + 11 + 10 = 24 are dead, which leaves 99976. The
    // 40000 faces with material 2 are all alive.
    EXPECT_EQ(Difference(ReadText(path), kThreeVertices + ("usemtl mat0\n" + Faces(99976)) +
                                             "usemtl mat2\n" + Faces(kPieceFaces - 100000)),
              "");
}

// The text held while a large object is written is a few runs per formatting thread, however
// long the file: a run of a million-vertex mesh's face lines is under half a megabyte, and its
// room may have grown to twice what it needs.
TEST(RunWriter, HoldsTheTextOfAFewRunsPerThreadAndWritesThemInOrder) {
    constexpr unsigned kThreads = 8;
    // Three full runs for each of the eight threads and a last run of just 17 items, so the end of
    // the range that is not a whole run is covered too.
    constexpr size_t kItems = 24 * kRunItems + 17;
    auto line = [](size_t item) {
        // A number made from the item goes into its line, so runs written in the wrong order make
        // a different text.
        const std::string i = std::to_string(1000000 - item);
        return "f " + i + "/" + i + " 999001/999001 1000002/1000002 1000001/1000001\n";
    };
    std::string expected;
    for (size_t item = 0; item < kItems; ++item) expected += line(item);

    const std::string path = ObjPath("run_writer_held");
    OutputFile file(path);
    std::string error;
    ASSERT_TRUE(file.Open(error)) << error;
    RunWriter writer(file, nullptr, kItems, kThreads);
    // Called for the items from first up to but not including last, by several threads at a time.
    // It therefore changes nothing but the text it is given. Room is asked for before each piece
    // of text is added.
    auto format = [&](size_t first, size_t last, RunText& text) {
        for (size_t item = first; item < last; ++item) {
            const std::string itemText = line(item);
            text.Room(itemText.size());
            text.Text(itemText.data(), itemText.size());
        }
    };
    ASSERT_TRUE(writer.Write(format, error)) << error;
    // The text is looked for under the final path only after the commit; the test below leaves the
    // commit out and finds no file there.
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(Difference(ReadText(path), expected), "");
    // Eight threads at two megabytes each, 16777216 bytes in all. The bound depends on the number
    // of threads and not on kItems, so holding the whole text would not do for a longer file.
    EXPECT_LE(writer.TextHeld(), size_t(kThreads) * (size_t(2) << 20));
}

// A run that cannot be formatted stops the writing: the formatters waiting for room and the
// writer waiting for that run all give up, and the file is left unwritten.
TEST(RunWriter, ARunThatRunsOutOfMemoryStopsEveryThread) {
    constexpr unsigned kThreads = 8;
    constexpr size_t kItems = 64 * kRunItems;
    const std::string path = ObjPath("run_writer_out_of_memory");
    // The last check takes a missing file as proof that nothing was written, so one left by an
    // earlier run has to go first.
    DeleteFileA(path.c_str());
    std::string error;
    {
        // The block ends the life of the file object, uncommitted, before the path is looked at.
        // The error text is declared outside it because it is read afterwards.
        OutputFile file(path);
        ASSERT_TRUE(file.Open(error)) << error;
        RunWriter writer(file, nullptr, kItems, kThreads);
        auto format = [](size_t first, size_t last, RunText& text) {
            // The other threads meanwhile fill every slot and wait for the first to be written.
            if (first == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // Thrown inside a formatter, this has to reach the caller as false and a message.
                // Without the pause before it, the writing could end before any other thread had
                // to wait.
                throw std::bad_alloc();
            }
            for (size_t item = first; item < last; ++item) {
                text.Room(2);
                text.Text("#\n", 2);
            }
        };
        EXPECT_FALSE(writer.Write(format, error));
    }
    EXPECT_EQ(error, path + ": cannot be written: the host is out of memory");
    // No file at all may be left under the final path, not even one with the runs formatted before
    // the failure.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
