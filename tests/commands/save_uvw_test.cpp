/*
 * Presses the rollout's Save button with the dialog answers queued beforehand, then reads back the
 * written file and compares its bytes. The first group of tests mostly picks a node that gives no
 * mesh, so that the dialogs, the overwrite question, the remembered paths and a failed write can
 * be followed with one fixed 16-byte result. The second group picks objects of several kinds and
 * checks the layout at byte offsets: two ints, the vertex count, 20 bytes a vertex, the face
 * count, then face records whose length depends on the corner count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "command_support.h"
#include "tests/support/case_name.h"

namespace {

using automation::ModalAnswer;
using automation::ModalKind;

// Four ints: -1, 4, a vertex count of 0 and a face count of 0.
const std::vector<unsigned char> kEmptyFile = {0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0,
                                               0,    0,    0,    0,    0, 0, 0, 0};

class SaveUVW : public FrameCommandTest {
protected:
    // A picked node whose object gives no mesh: Save still writes the file of two empty tables.
    void PickNonMesh() {
        INode* other = core()->CreateObjectNode(
            static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID)));
        frame->SetUVWMesh(0, other);
        core()->SelectNode(frameNode);
    }
    ScratchFolder folder{"save"};
};

// Two selected nodes would bring up the selection message if Save looked at the selection first;
// the missing message shows that the pick is checked before it.
TEST_F(SaveUVW, WithoutAPickedMeshDoesNothingEvenWithSeveralNodesSelected) {
    INode* other = core()->CreateObjectNode(
        static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID)));
    core()->SelectNode(other, 0);
    ASSERT_EQ(core()->GetSelNodeCount(), 2);
    Press(IDC_SAVE);
    EXPECT_TRUE(responder.Seen().empty());
    EXPECT_TRUE(folder.Files().empty());
}

struct SelectionCase {
    const char* name;
    int selected;
};

const SelectionCase kSelections[] = {{"none selected", 0}, {"two selected", 2}};

class SaveUVWSelection : public SaveUVW, public testing::WithParamInterface<SelectionCase> {};

TEST_P(SaveUVWSelection, AsksForExactlyOneSelectedNode) {
    PickNonMesh();
    // The node made by PickNonMesh; the frame's node, made in SetUp, comes before it.
    INode* other = core()->GetSceneNode(1);
    SelectNodes(GetParam().selected, other);
    const size_t before = responder.Seen().size();
    responder.Expect(ModalAnswer::Press(IDOK));
    Press(IDC_SAVE);
    ASSERT_EQ(responder.Seen().size(), before + 1);
    const automation::ModalRecord& box = responder.Seen().back();
    EXPECT_EQ(box.kind, ModalKind::MessageBox);
    EXPECT_EQ(box.caption, "Tavrin");
    EXPECT_EQ(box.text, "Please select just one Tavrin");
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(box.icon, "");
    EXPECT_EQ(box.owner, OwnerOfDialogs()) << "the rollout, not the main window";
}

INSTANTIATE_TEST_SUITE_P(Selections, SaveUVWSelection, testing::ValuesIn(kSelections),
                         ByCaseName());

TEST_F(SaveUVW, CancellingTheDialogWritesNothing) {
    PickNonMesh();
    responder.Expect(ModalAnswer::Cancel());
    Press(IDC_SAVE);
    ASSERT_EQ(responder.Seen().size(), 1u);
    EXPECT_EQ(responder.Seen()[0].kind, ModalKind::FileDialog);
    EXPECT_EQ(responder.Seen()[0].caption, "Save UVW");
    EXPECT_EQ(responder.Seen()[0].owner, OwnerOfDialogs());
    EXPECT_TRUE(folder.Files().empty());
}

TEST_F(SaveUVW, ANodeWithoutAMeshGivesTheFileOfTwoEmptyTables) {
    PickNonMesh();
    const std::string path = folder.File("empty.uvw");
    responder.Expect(ModalAnswer::TypePath(path));
    Press(IDC_SAVE);
    EXPECT_TRUE(responder.AllAnswered());
    EXPECT_EQ(ReadBytes(path), kEmptyFile);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"empty.uvw"}) << "no temporary file left";
}

TEST_F(SaveUVW, AnExistingFileIsReplacedOnlyAfterYes) {
    PickNonMesh();
    const std::string path = folder.File("old.uvw");
    const std::vector<unsigned char> old = {1, 2, 3};
    WriteBytes(path, old);

    // No: the dialog opens again on the chosen path; then cancel.
    responder.Expect(ModalAnswer::TypePath(path));
    // No leads back to the file dialog rather than out of the command, so a third answer is needed
    // to leave it.
    responder.Expect(ModalAnswer::Press(IDNO));
    responder.Expect(ModalAnswer::Cancel());
    Press(IDC_SAVE);
    ASSERT_EQ(responder.Seen().size(), 3u);
    const automation::ModalRecord& question = responder.Seen()[1];
    EXPECT_EQ(question.caption, "Save UVW");
    EXPECT_EQ(question.text, path + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(question.icon, "question");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(question.owner, OwnerOfDialogs());
    EXPECT_EQ(responder.Seen()[2].kind, ModalKind::FileDialog);
    EXPECT_EQ(responder.Seen()[2].text, "old.uvw") << "the dialog starts from the chosen path";
    EXPECT_EQ(ReadBytes(path), old);

    // The same path once more in a second run of the command; now Yes lets the old three bytes
    // give way to the 16-byte file.
    responder.Expect(ModalAnswer::TypePath(path));
    responder.Expect(ModalAnswer::Press(IDYES));
    Press(IDC_SAVE);
    EXPECT_TRUE(responder.AllAnswered());
    EXPECT_EQ(ReadBytes(path), kEmptyFile);
}

TEST_F(SaveUVW, AFileThatCannotBeReplacedIsKeptAndTheUserIsTold) {
    PickNonMesh();
    const std::string path = folder.File("busy.uvw");
    const std::vector<unsigned char> old = {9, 9, 9, 9};
    WriteBytes(path, old);
    // Held open without sharing, the file cannot be replaced.
    HANDLE busy = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    responder.Expect(ModalAnswer::TypePath(path));
    // Yes comes before the failure: Save asks about replacing first, and the OK after it is for
    // the message that it could not.
    responder.Expect(ModalAnswer::Press(IDYES));
    responder.Expect(ModalAnswer::Press(IDOK));
    Press(IDC_SAVE);
    // Closed before ReadBytes, which cannot open the file while it is held and would return no
    // bytes.
    CloseHandle(busy);
    ASSERT_EQ(responder.Seen().size(), 3u);
    const automation::ModalRecord& told = responder.Seen()[2];
    EXPECT_EQ(told.caption, "Save UVW");
    EXPECT_NE(told.text.find(path), std::string::npos) << told.text;
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"busy.uvw"}) << "no temporary file left";
}

TEST_F(SaveUVW, TheDialogOffersThePathLastSavedWhateverWasLoadedMeanwhile) {
    PickNonMesh();
    const std::string saved = folder.File("saved.uvw");
    responder.Expect(ModalAnswer::TypePath(saved));
    Press(IDC_SAVE);

    const std::string loaded = folder.File("loaded.uvw");
    // A well-formed file, so this load shows no message box and the records stay one per press: 0
    // save, 1 load, 2 save, 3 load.
    WriteBytes(loaded, kEmptyFile);
    responder.Expect(ModalAnswer::TypePath(loaded));
    Press(IDC_LOAD);

    responder.Expect(ModalAnswer::Cancel());
    Press(IDC_SAVE);
    ASSERT_EQ(responder.Seen().size(), 3u);
    EXPECT_EQ(responder.Seen()[2].text, "saved.uvw");

    responder.Expect(ModalAnswer::Cancel());
    Press(IDC_LOAD);
    EXPECT_EQ(responder.Seen()[3].text, "loaded.uvw");
}

TEST_F(SaveUVW, EditingOpensTheRolloutAndEndingItClosesIt) {
    EXPECT_TRUE(IsWindow(rollout));
    EXPECT_EQ(GetParent(GetParent(rollout)), nullptr) << "a rollout of the command panel window";
    char title[64];
    GetWindowTextA(rollout, title, sizeof title);
    EXPECT_STREQ(title, "Parameters");
    frame->EndEditParams(GetEditInterface(), 0, nullptr);
    EXPECT_FALSE(IsWindow(rollout));
    EXPECT_EQ(frame->GetParamBlock(0)->GetMap(), nullptr);
    // Opened again because TearDown ends the editing once more; the rollout field still holds the
    // closed window's handle.
    frame->BeginEditParams(GetEditInterface(), 0, nullptr);
    EXPECT_NE(frame->GetParamBlock(0)->GetMap(), nullptr);
}

}  // namespace

namespace {

using automation::ModalAnswer;

// Copied with memcpy, as an offset into a byte buffer need not be aligned for an int32_t. Nothing
// checks the range here, so the tests assert the file size before they call it.
int32_t IntAt(const std::vector<unsigned char>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

class SaveMesh : public FrameCommandTest {
protected:
    void SetUp() override {
        FrameCommandTest::SetUp();
        frame->SetWidth(0, 2.0f);
        frame->SetLength(0, 2.0f);
        frame->SetHeight(0, 1.0f);
    }
    std::vector<unsigned char> SaveAs(const char* name) {
        const std::string path = folder.File(name);
        responder.Expect(ModalAnswer::TypePath(path));
        // Asked for ahead of the count, because the host keeps this path from then on and its
        // block would otherwise be counted against Save.
        core()->GetDir(APP_EXPORT_DIR);
        const size_t blocks = HostHeapLiveBlocks();
        Press(IDC_SAVE);
        EXPECT_TRUE(responder.AllAnswered());
        EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "every list and table released";
        return ReadBytes(path);
    }
    void Pick(Object* obj) {
        frame->SetUVWMesh(0, core()->CreateObjectNode(obj));
        core()->SelectNode(frameNode);
    }
    ScratchFolder folder{"savemesh"};
};

TEST_F(SaveMesh, ATriangleMeshGivesNumberedFacesWithZeroSpareFields) {
    TriObject* tri = CreateNewTriObject();
    Mesh& m = tri->GetMesh();
    m.setNumVerts(4);
    m.setNumFaces(3);
    // With x and y at -1 or 1, u and v come out as exactly 0 or 1, so EXPECT_EQ can compare the
    // floats: (1, -1, 0) gives (1, 0, 0).
    const Point3 positions[4] = {Point3(-1, -1, 0), Point3(1, -1, 0), Point3(1, 1, 0.5f),
                                 Point3(-1, 1, 1)};
    for (int i = 0; i < 4; ++i) m.setVert(i, positions[i]);
    const int corners[3][3] = {{0, 1, 2}, {2, 3, 0}, {1, 2, 3}};
    // 65535 is the largest ID that 16 bits hold; it must come out as 65535 and not as -1.
    const int matIDs[3] = {0, 65535, 12};
    for (int j = 0; j < 3; ++j) {
        m.faces[j].setVerts(corners[j][0], corners[j][1], corners[j][2]);
        m.faces[j].setMatID(matIDs[j]);
    }
    Pick(tri);
    const std::vector<unsigned char> file = SaveAs("tri.uvw");
    // 16 bytes for four ints, 20 a vertex and 40 a triangle: degree, 3 corners, 3 fields and 3
    // spares of 4 bytes each. Here 16 + 80 + 120 = 216.
    ASSERT_EQ(file.size(), 16u + 20u * 4 + 40u * 3);
    EXPECT_EQ(IntAt(file, 8), 4);
    for (int i = 0; i < 4; ++i) {
        float uvw[3], spareFloat;
        // Vertex records start at byte 12: for i = 1 the UVW is at 32, the spare float at 44 and
        // the spare int at 48.
        std::memcpy(uvw, file.data() + 12 + 20 * i, 12);
        std::memcpy(&spareFloat, file.data() + 24 + 20 * i, 4);
        // a 2 x 2 x 1 frame at the origin: u = x / 2 + 0.5, v = y / 2 + 0.5, w = z
        EXPECT_EQ(uvw[0], positions[i].x / 2 + 0.5f);
        EXPECT_EQ(uvw[1], positions[i].y / 2 + 0.5f);
        EXPECT_EQ(uvw[2], positions[i].z);
        EXPECT_EQ(spareFloat, 0.0f);
        EXPECT_EQ(IntAt(file, 28 + 20 * i), 0);
    }
    // First byte after the face count: 96 here, with the count itself at 92.
    const size_t faces = 16 + 20 * 4;
    EXPECT_EQ(IntAt(file, faces - 4), 3);
    for (int j = 0; j < 3; ++j) {
        const size_t at = faces + 40 * j;
        EXPECT_EQ(IntAt(file, at), 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(IntAt(file, at + 4 + 4 * k), corners[j][k]);
        EXPECT_EQ(IntAt(file, at + 16), j) << "faceIndex";
        EXPECT_EQ(IntAt(file, at + 20), matIDs[j]);
        EXPECT_EQ(IntAt(file, at + 24), 0);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(IntAt(file, at + 28 + 4 * k), 0);
    }
}

TEST_F(SaveMesh, APolygonMeshOfQuadsGivesRecordsOfFourCorners) {
    PolyObject* poly = CreateEditablePolyObject();
    MNMesh& m = poly->GetMesh();
    m.setNumVerts(6);
    m.setNumFaces(2);
    for (int i = 0; i < 6; ++i)
        m.P(i) = Point3(static_cast<float>(i % 3) - 1, static_cast<float>(i / 3), 0);
    const int a[4] = {0, 1, 4, 3}, b[4] = {1, 2, 5, 4};
    m.F(0)->MakePoly(4, a);
    m.F(1)->MakePoly(4, b);
    m.F(1)->material = 9;
    Pick(poly);
    const std::vector<unsigned char> file = SaveAs("quads.uvw");
    // A quad record is 12 ints, 48 bytes, against 40 for a triangle: the extra corner brings an
    // extra spare field. In total 16 + 120 + 96 = 232.
    ASSERT_EQ(file.size(), 16u + 20u * 6 + 48u * 2);
    const size_t faces = 16 + 20 * 6;
    EXPECT_EQ(IntAt(file, faces), 4);
    EXPECT_EQ(IntAt(file, faces + 48), 4);
    // The fourth corner moves the later fields on by 4 bytes, so faceIndex is 20 bytes into the
    // record instead of 16: 136 + 48 + 20 = 204.
    EXPECT_EQ(IntAt(file, faces + 48 + 4 + 16), 1) << "faceIndex of the second record";
    EXPECT_EQ(IntAt(file, faces + 48 + 4 + 20), 9);
}

TEST_F(SaveMesh, AShapeGivesTheSixteenByteFile) {
    Pick(static_cast<Object*>(CreateInstance(SHAPE_CLASS_ID, splineShapeClassID)));
    // Makes sure that the node does hold an object, so the empty tables come from the shape and
    // not from a missing one.
    ASSERT_NE(frame->UVWMeshNode()->GetObjectRef(), nullptr);
    EXPECT_EQ(SaveAs("shape.uvw"), kEmptyFile);
}

}  // namespace
