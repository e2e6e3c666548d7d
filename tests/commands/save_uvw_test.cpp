#include <gtest/gtest.h>

#include "command_support.h"

namespace {

using testkit::ModalAnswer;
using testkit::ModalKind;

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

TEST_F(SaveUVW, WithoutAPickedMeshDoesNothingEvenWithSeveralNodesSelected) {
    INode* other = core()->CreateObjectNode(
        static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID)));
    core()->SelectNode(other, 0);
    ASSERT_EQ(core()->GetSelNodeCount(), 2);
    Press(IDC_SAVE);
    EXPECT_TRUE(responder.Seen().empty());
    EXPECT_TRUE(folder.Files().empty());
}

TEST_F(SaveUVW, AsksForExactlyOneSelectedNode) {
    PickNonMesh();
    INode* other = core()->GetSceneNode(1);
    for (int selected : {0, 2}) {
        core()->ClearNodeSelection();
        if (selected == 2) {
            core()->SelectNode(frameNode, 0);
            core()->SelectNode(other, 0);
        }
        const size_t before = responder.Seen().size();
        responder.Expect(ModalAnswer::Press(IDOK));
        Press(IDC_SAVE);
        ASSERT_EQ(responder.Seen().size(), before + 1) << selected;
        const testkit::ModalRecord& box = responder.Seen().back();
        EXPECT_EQ(box.kind, ModalKind::MessageBox);
        EXPECT_EQ(box.caption, "Tavrin");
        EXPECT_EQ(box.text, "Please select just one Tavrin");
        EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(box.icon, "");
        EXPECT_EQ(box.owner, OwnerOfDialogs()) << "the rollout, not the main window";
    }
}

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
    responder.Expect(ModalAnswer::Press(IDNO));
    responder.Expect(ModalAnswer::Cancel());
    Press(IDC_SAVE);
    ASSERT_EQ(responder.Seen().size(), 3u);
    const testkit::ModalRecord& question = responder.Seen()[1];
    EXPECT_EQ(question.caption, "Save UVW");
    EXPECT_EQ(question.text, path + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(question.icon, "question");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(question.owner, OwnerOfDialogs());
    EXPECT_EQ(responder.Seen()[2].kind, ModalKind::FileDialog);
    EXPECT_EQ(responder.Seen()[2].text, "old.uvw") << "the dialog starts from the chosen path";
    EXPECT_EQ(ReadBytes(path), old);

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
    responder.Expect(ModalAnswer::Press(IDYES));
    responder.Expect(ModalAnswer::Press(IDOK));
    Press(IDC_SAVE);
    CloseHandle(busy);
    ASSERT_EQ(responder.Seen().size(), 3u);
    const testkit::ModalRecord& told = responder.Seen()[2];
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
    frame->EndEditParams(core(), 0, nullptr);
    EXPECT_FALSE(IsWindow(rollout));
    EXPECT_EQ(frame->pblock->GetMap(), nullptr);
    frame->BeginEditParams(core(), 0, nullptr);
    EXPECT_NE(frame->pblock->GetMap(), nullptr);
}

}  // namespace
