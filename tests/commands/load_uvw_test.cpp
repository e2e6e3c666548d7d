/*
 * Presses the rollout's Load button against UVW files written on the spot and checks what the
 * scene holds afterwards. Answers for the modal dialogs are queued in the responder before the
 * press, since the press returns once the command has finished; the dialog records are compared
 * after it. A successful load leaves a new node, picked in the frame, whose mesh is the file's
 * UVWs stretched over the frame's box. A refused or cancelled one adds no node and picks none.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "command_support.h"
#include "tests/support/case_name.h"
#include "uvw_file_maker.h"

namespace {

using automation::ModalAnswer;
using automation::ModalKind;

class LoadUVW : public FrameCommandTest {
protected:
    void SetUp() override {
        FrameCommandTest::SetUp();
        // Three different sizes, so that swapped axes or a wrong scale show up in the vertex
        // positions.
        frame->SetWidth(0, 10.0f);
        frame->SetLength(0, 20.0f);
        frame->SetHeight(0, 5.0f);
    }
    // Loads the file through the rollout's Load button and the Open dialog.
    void Load(const std::string& path) {
        responder.Expect(ModalAnswer::TypePath(path));
        Press(IDC_LOAD);
        EXPECT_TRUE(responder.AllAnswered());
    }
    INode* Picked() { return frame->UVWMeshNode(); }
    ScratchFolder folder{"load"};
};

struct SelectionCase {
    const char* name;
    int selected;
};

const SelectionCase kSelections[] = {{"none selected", 0}, {"two selected", 2}};

class LoadUVWSelection : public LoadUVW, public testing::WithParamInterface<SelectionCase> {};

// Either wrong selection gives one message box and no file dialog. The scene keeps its two nodes,
// the frame's and the other one, which shows that nothing was loaded.
TEST_P(LoadUVWSelection, AsksForExactlyOneSelectedNode) {
    INode* other = core()->CreateObjectNode(CreateNewTriObject());
    SelectNodes(GetParam().selected, other);
    const size_t before = responder.Seen().size();
    responder.Expect(ModalAnswer::Press(IDOK));
    Press(IDC_LOAD);
    ASSERT_EQ(responder.Seen().size(), before + 1);
    EXPECT_EQ(responder.Seen().back().caption, "Tavrin");
    EXPECT_EQ(responder.Seen().back().text, "Please select just one Tavrin");
    EXPECT_EQ(responder.Seen().back().owner, OwnerOfDialogs());
    EXPECT_EQ(core()->NumSceneNodes(), 2);
}

INSTANTIATE_TEST_SUITE_P(Selections, LoadUVWSelection, testing::ValuesIn(kSelections),
                         ByCaseName());

TEST_F(LoadUVW, CancellingCreatesNothing) {
    responder.Expect(ModalAnswer::Cancel());
    Press(IDC_LOAD);
    ASSERT_EQ(responder.Seen().size(), 1u);
    EXPECT_EQ(responder.Seen()[0].kind, ModalKind::FileDialog);
    EXPECT_EQ(responder.Seen()[0].caption, "Load UVW");
    EXPECT_EQ(core()->NumSceneNodes(), 1);
    EXPECT_EQ(Picked(), nullptr);
}

struct RefusedFile {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
};

class LoadRefused : public LoadUVW, public testing::WithParamInterface<RefusedFile> {};

// Two dialogs are expected: record 0 is the file dialog that takes the path, record 1 the error
// box with the reason.
TEST_P(LoadRefused, TellsThePathAndTheReasonAndCreatesNothing) {
    const std::string path = folder.File("bad.uvw");
    WriteBytes(path, GetParam().bytes);
    responder.Expect(ModalAnswer::TypePath(path));
    responder.Expect(ModalAnswer::Press(IDOK));
    core()->GetDir(APP_EXPORT_DIR);  // the host keeps this path once asked for it
    // Counted after the call above, so that the kept path is not taken for a block the refused
    // load left behind.
    const size_t blocks = HostHeapLiveBlocks();
    Press(IDC_LOAD);
    ASSERT_EQ(responder.Seen().size(), 2u);
    const automation::ModalRecord& told = responder.Seen()[1];
    EXPECT_EQ(told.caption, "Load UVW");
    EXPECT_EQ(told.icon, "error");
    EXPECT_NE(told.text.find(path), std::string::npos) << told.text;
    EXPECT_NE(told.text.find(GetParam().reason), std::string::npos) << told.text;
    EXPECT_EQ(core()->NumSceneNodes(), 1);
    EXPECT_EQ(Picked(), nullptr);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

// Little-endian int32 fields.
std::vector<unsigned char> Ints(std::initializer_list<int> values) {
    std::vector<unsigned char> bytes;
    // Byte b is the value shifted right by 8 * b bits: 4 becomes 04 00 00 00 and -1 becomes FF FF
    // FF FF.
    for (int v : values)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
    return bytes;
}

std::vector<unsigned char> Joined(std::vector<unsigned char> a,
                                  const std::vector<unsigned char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file cut off just before its face count: the leading ints -1 and 4, the vertex count 1, and
// one vertex of five zero fields. What is joined to it must start with the face count.
const std::vector<unsigned char> kOneVertex = Ints({-1, 4, 1, 0, 0, 0, 0, 0});

// The short file ends two bytes into its second int. In the next one the third corner is 1, while
// with one vertex the highest valid index is 0. The last has a well-formed face 0 of 12 ints,
// which the reader must step over to blame face 1.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadRefused,
    testing::Values(RefusedFile{"short", {0xFF, 0xFF, 0xFF, 0xFF, 4, 0}, "file ends inside"},
                    RefusedFile{"corner_out_of_range",
                                Joined(kOneVertex, Ints({1, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0})),
                                "is not below the vertex count 1"},
                    RefusedFile{
                        "two_corner_polygon",
                        // two faces: a quad (degree, 4 corners, 3 fields, 4 spares), then 2 corners
                        Joined(kOneVertex, Ints({2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 2, 0, 0, 1, 0, 0, 0, 0})),
                        "face 1 has 2 corners; a polygon needs at least 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadUVW, AFileThatCannotBeOpenedIsToldAndCreatesNothing) {
    const std::string path = folder.File("locked.uvw");
    WriteUVWFileAt(path, {Point3(0, 0, 0)}, {});
    // Share mode 0 makes other attempts to open the file fail while this handle is open. The file
    // itself is well formed, so the lock is what brings up the message.
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    responder.Expect(ModalAnswer::TypePath(path));
    responder.Expect(ModalAnswer::Press(IDOK));
    Press(IDC_LOAD);
    CloseHandle(lock);
    ASSERT_EQ(responder.Seen().size(), 2u);
    EXPECT_EQ(responder.Seen()[1].caption, "Load UVW");
    EXPECT_NE(responder.Seen()[1].text.find(path), std::string::npos);
    EXPECT_EQ(core()->NumSceneNodes(), 1);
}

TEST_F(LoadUVW, TrianglesBuildATriangleMeshLaidOutInTheFrame) {
    const std::string path = folder.File("tris.uvw");
    WriteUVWFileAt(
        path, {Point3(0.5f, 0.5f, 0), Point3(0, 0, 0), Point3(1, 1, 1), Point3(0.25f, 0.75f, 2)},
        {{{0, 1, 2}, 65536}, {{3, 2, 1}, 65535}, {{1, 3, 0}, 70000}});
    Load(path);
    ASSERT_NE(Picked(), nullptr);
    Object* obj = Picked()->GetObjectRef();
    ASSERT_TRUE(obj->IsSubClassOf(triObjectClassID));
    Mesh& mesh = static_cast<TriObject*>(obj)->GetMesh();
    ASSERT_EQ(mesh.getNumVerts(), 4);
    // x = u * 10 - 5, y = v * 20 - 10, z = w * 5
    EXPECT_EQ(mesh.verts[0], Point3(0, 0, 0));
    EXPECT_EQ(mesh.verts[1], Point3(-5, -10, 0));
    EXPECT_EQ(mesh.verts[2], Point3(5, 10, 5));
    // From (0.25, 0.75, 2): 0.25 * 10 - 5 = -2.5, 0.75 * 20 - 10 = 5 and 2 * 5 = 10. A w above 1
    // is not clamped.
    EXPECT_EQ(mesh.verts[3], Point3(-2.5f, 5, 10));
    ASSERT_EQ(mesh.getNumFaces(), 3);
    struct Expected {
        DWORD v0, v1, v2;
        int matID;
    };
    // A mesh face keeps the low 16 bits of the file's material ID: 65536 becomes 0, 65535 stays
    // and 70000 becomes 4464.
    const Expected expected[] = {{0, 1, 2, 0}, {3, 2, 1, 65535}, {1, 3, 0, 70000 - 65536}};
    for (int r = 0; r < 3; ++r) {
        const Face& f = mesh.faces[r];
        EXPECT_EQ(f.v[0], expected[r].v0);
        EXPECT_EQ(f.v[1], expected[r].v1);
        EXPECT_EQ(f.v[2], expected[r].v2);
        EXPECT_EQ(f.flags, 7u + 65536u * static_cast<DWORD>(expected[r].matID)) << r;
        EXPECT_EQ(f.smGroup, 1u);
        EXPECT_EQ(f.getMatID(), expected[r].matID);
    }
}

// A single face with four corners decides the type for the whole file; the triangle next to it
// stays a face of degree 3. Material IDs are cut to 16 bits here too, so 65537 becomes 1.
TEST_F(LoadUVW, OneQuadrilateralMakesTheWholeMeshAPolygonMesh) {
    const std::string path = folder.File("mixed.uvw");
    WriteUVWFileAt(path, {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)},
                   {{{0, 1, 2}, 3}, {{0, 1, 2, 3}, 65537}});
    Load(path);
    ASSERT_NE(Picked(), nullptr);
    Object* obj = Picked()->GetObjectRef();
    ASSERT_TRUE(obj->IsSubClassOf(polyObjectClassID));
    MNMesh& mesh = static_cast<PolyObject*>(obj)->GetMesh();
    ASSERT_EQ(mesh.numv, 4);
    EXPECT_EQ(mesh.P(2), Point3(5, 10, 0));
    ASSERT_EQ(mesh.numf, 2);
    EXPECT_EQ(mesh.F(0)->deg, 3);
    ASSERT_EQ(mesh.F(1)->deg, 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.F(1)->vtx[k], k);
    EXPECT_EQ(mesh.F(0)->material, 3);
    EXPECT_EQ(mesh.F(1)->material, 1);
    EXPECT_EQ(mesh.F(0)->smGroup, 1u);
    EXPECT_EQ(mesh.F(1)->smGroup, 1u);
}

struct FacelessCase {
    const char* name;
    std::vector<Point3> verts;
};

const FacelessCase kFaceless[] = {{"empty.uvw", {}},
                                  {"points.uvw", {Point3(1, 1, 0), Point3(0, 0, 1)}}};

class LoadUVWWithoutFaces : public LoadUVW, public testing::WithParamInterface<FacelessCase> {};

// With no face to call for polygons the result is a triangle mesh, with 0 or 2 vertices here. A
// file of two empty tables still gives a node.
TEST_P(LoadUVWWithoutFaces, BuildsATriangleMeshThatIsStillPicked) {
    const FacelessCase& c = GetParam();
    const std::string path = folder.File(c.name);
    WriteUVWFileAt(path, c.verts, {});
    Load(path);
    ASSERT_NE(Picked(), nullptr);
    Object* obj = Picked()->GetObjectRef();
    ASSERT_TRUE(obj->IsSubClassOf(triObjectClassID));
    Mesh& mesh = static_cast<TriObject*>(obj)->GetMesh();
    EXPECT_EQ(mesh.getNumVerts(), static_cast<int>(c.verts.size()));
    EXPECT_EQ(mesh.getNumFaces(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadUVWWithoutFaces, testing::ValuesIn(kFaceless), ByCaseName());

TEST_F(LoadUVW, TheNewNodeSitsOnTheFrameNodeWhateverItsObjectOffset) {
    // A quarter turn about z with scale 2, moved to (3, 4, 5). The new node must take exactly
    // this; the offset of (7, 7, 7) belongs to the frame's object and must not reach it.
    Matrix3 placed(Point3(0, 2, 0), Point3(-2, 0, 0), Point3(0, 0, 2), Point3(3, 4, 5));
    frameNode->SetNodeTM(0, placed);
    frameNode->SetObjOffsetPos(Point3(7, 7, 7));
    const std::string path = folder.File("placed.uvw");
    WriteUVWFileAt(path, {Point3(0, 0, 0)}, {});
    Load(path);
    ASSERT_NE(Picked(), nullptr);
    EXPECT_EQ(Picked()->GetNodeTM(0), placed);
    EXPECT_STREQ(Picked()->GetName(), "Mesh001");
}

TEST_F(LoadUVW, LoadingTwiceGivesTwoNodesAndPicksTheSecond) {
    const std::string path = folder.File("twice.uvw");
    WriteUVWFileAt(path, {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)}, {{{0, 1, 2}, 0}});
    Load(path);
    INode* first = Picked();
    Load(path);
    INode* second = Picked();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The frame's node and one for each load: the second load leaves the first mesh in the scene.
    EXPECT_EQ(core()->NumSceneNodes(), 3);
    EXPECT_EQ(frame->GetParamBlock(0)->GetINode(pb_uvwmesh), second);
}

TEST_F(LoadUVW, TheFramesUVWsAfterALoadAreTheFilesUVWs) {
    const std::vector<Point3> uvws = {Point3(0.1f, 0.2f, 0.3f), Point3(0.9f, 0.05f, 1.5f),
                                      Point3(0.5f, 0.75f, 0), Point3(0.33f, 0.66f, 0.2f)};
    const std::string path = folder.File("round.uvw");
    WriteUVWFileAt(path, uvws, {{{0, 1, 2}, 4}, {{2, 3, 0}, 5}});
    // A turned and moved frame: the UVWs come back only if the mesh was placed to match the
    // transform handed to GetUVWs below.
    Matrix3 tm = Matrix3(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(2, -3, 4));
    frameNode->SetNodeTM(0, tm);
    Load(path);

    UVWLists lists;
    const Tab<Point3>& got = lists.verts;
    const Tab<UVWFace>& faces = lists.faces;
    frame->GetUVWs(lists.verts, lists.faces, frameNode->GetObjTMAfterWSM(0), 0);
    ASSERT_EQ(got.Count(), 4);
    // Compared with a tolerance, since scaling to the frame's size and back rounds: a u of 0.1
    // goes to 0.1 * 10 - 5 = -4 and back.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].x, uvws[i].x, 1e-6f) << i;
        EXPECT_NEAR(got[i].y, uvws[i].y, 1e-6f) << i;
        EXPECT_NEAR(got[i].z, uvws[i].z, 1e-6f) << i;
    }
    ASSERT_EQ(faces.Count(), 2);
    EXPECT_EQ(faces[1].matID, 5);
    EXPECT_EQ(faces[1].indices[0], 2);
}

}  // namespace
