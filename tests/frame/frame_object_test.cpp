/*
 * Checks the frame as an object of the host: its two references (the parameter block and the
 * picked node), its parameters, the edit rollout, the messages it sends and what a clone takes
 * over. Notification tests attach a Watcher after their setup steps, so that the messages of those
 * steps are not counted. Setting a size with animate mode off stores a constant, and with it on
 * makes keys, which the validity and clone tests build on.
 */
#include <gtest/gtest.h>

#include "frame_support.h"
#include "tests/support/recording_dlg_proc.h"

namespace {

class FrameObject : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        frame = NewFrame();
        ASSERT_NE(frame, nullptr);
        frameNode = core()->CreateObjectNode(frame);
    }
    // A node holding a second frame is enough here, since these tests look at the node and not at
    // its object. It does add a node to the scene, next to frameNode.
    INode* NewMeshNode() { return core()->CreateObjectNode(NewFrame()); }

    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
};

TEST_F(FrameObject, StartsWithSizeZeroNoPickedMeshAndNoHighlight) {
    EXPECT_EQ(frame->GetLength(0), 0.0f);
    EXPECT_EQ(frame->GetWidth(0), 0.0f);
    EXPECT_EQ(frame->GetHeight(0), 0.0f);
    EXPECT_EQ(frame->GetReference(1), nullptr);
    EXPECT_EQ(frame->Highlight(), 0);
    ASSERT_NE(frame->GetParamBlock(0), nullptr);
    EXPECT_EQ(frame->GetReference(0), frame->GetParamBlock(0));
    EXPECT_EQ(frame->GetParamBlock(0)->GetOwner(), frame);
    EXPECT_STREQ(frameNode->GetName(), "Tavrin001");
}

TEST_F(FrameObject, AnswersForReferencesSubAnimsAndBlocks) {
    IParamBlock2* pb = frame->GetParamBlock(0);
    EXPECT_EQ(frame->NumRefs(), 2);
    EXPECT_EQ(frame->GetReference(2), nullptr);
    EXPECT_EQ(frame->GetReference(-1), nullptr);
    // An index past the last reference is ignored, so neither the block nor the picked node may
    // change.
    frame->SetReference(2, frameNode);
    EXPECT_EQ(frame->GetReference(0), pb);
    EXPECT_EQ(frame->GetReference(1), nullptr);

    EXPECT_EQ(frame->NumSubs(), 1);
    EXPECT_EQ(frame->SubAnim(0), pb);
    EXPECT_EQ(frame->SubAnim(1), nullptr);
    EXPECT_STREQ(frame->SubAnimName(0).data(), "Parameters");
    EXPECT_STREQ(frame->SubAnimName(1).data(), "");

    EXPECT_EQ(frame->NumParamBlocks(), 1);
    // GetParamBlock disregards its index, while GetParamBlockByID answers for ID 0 and gives null
    // for 1.
    for (int i : {-3, 0, 1, 7}) EXPECT_EQ(frame->GetParamBlock(i), pb) << i;
    EXPECT_EQ(frame->GetParamBlockByID(0), pb);
    EXPECT_EQ(frame->GetParamBlockByID(1), nullptr);
}

TEST_F(FrameObject, AnswersAsAHelperThatIsItsOwnStateAndConvertsToNothing) {
    CStr name;
    frame->GetClassName(name);
    EXPECT_STREQ(name.data(), "Tavrin");
    EXPECT_STREQ(frame->GetObjectName(), "Tavrin");
    EXPECT_EQ(frame->SuperClassID(), HELPER_CLASS_ID);
    EXPECT_EQ(frame->ClassID(), Class_ID(0x388676bb, 0x7752389b));
    EXPECT_TRUE(frame->DoOwnSelectHilite());
    EXPECT_EQ(frame->Eval(0).obj, frame);
    // Even its own class ID is refused, so a caller cannot use ConvertToType to get the frame
    // itself back.
    for (Class_ID id : {triObjectClassID, polyObjectClassID, TAVRIN_CLASS_ID}) {
        EXPECT_FALSE(frame->CanConvertToType(id));
        EXPECT_EQ(frame->ConvertToType(0, id), nullptr);
    }
}

TEST_F(FrameObject, SizesAreTheBlocksParameters) {
    frame->SetLength(0, 20.0f);
    frame->SetWidth(0, 10.0f);
    frame->SetHeight(0, 5.0f);
    EXPECT_EQ(frame->GetParamBlock(0)->GetFloat(pb_length), 20.0f);
    EXPECT_EQ(frame->GetParamBlock(0)->GetFloat(pb_width), 10.0f);
    EXPECT_EQ(frame->GetParamBlock(0)->GetFloat(pb_height), 5.0f);
    EXPECT_EQ(frame->GetLength(0), 20.0f);
}

TEST_F(FrameObject, SetUVWMeshKeepsTheNodeAsReferenceOneAndNullClearsIt) {
    INode* mesh = NewMeshNode();
    frame->SetUVWMesh(0, mesh);
    EXPECT_EQ(frame->UVWMeshNode(), mesh);
    EXPECT_EQ(frame->GetReference(1), mesh);
    // pb_uvwmesh is held as reference 1 of the frame, so the getter, the reference and the block's
    // parameter show the same node.
    EXPECT_EQ(frame->GetParamBlock(0)->GetINode(pb_uvwmesh), mesh);
    EXPECT_EQ(frame->GetParamBlock(0)->NumRefs(), 0) << "the block keeps the node in its owner";
    frame->SetUVWMesh(0, nullptr);
    EXPECT_EQ(frame->UVWMeshNode(), nullptr);
    EXPECT_EQ(core()->NumSceneNodes(), 2) << "the old node stays in the scene";
}

TEST_F(FrameObject, SettingThePickedMeshRelabelsAnOpenRolloutsPickButton) {
    INode* mesh = NewMeshNode();
    frame->SetUVWMesh(0, mesh);  // no rollout open: nothing to relabel, nothing fails
    frame->SetUVWMesh(0, nullptr);
    // The rollout has to be open before the button is looked up: GetMap gives the map whose window
    // holds control 1001, the pick button.
    frame->BeginEditParams(GetEditInterface(), 0, nullptr);
    HWND button = GetDlgItem(frame->GetParamBlock(0)->GetMap()->GetHWnd(), 1001);
    ASSERT_NE(button, nullptr);
    char text[64];
    frame->SetUVWMesh(0, mesh);
    GetWindowTextA(button, text, sizeof text);
    EXPECT_STREQ(text, mesh->GetName());
    frame->SetUVWMesh(0, nullptr);
    GetWindowTextA(button, text, sizeof text);
    EXPECT_STREQ(text, "Pick Mesh Node");
    frame->EndEditParams(GetEditInterface(), 0, nullptr);
}

TEST_F(FrameObject, AChangeOfItsBlockRefreshesTheOpenRollout) {
    frame->BeginEditParams(GetEditInterface(), 0, nullptr);
    int refreshes = 0;
    // The counter is attached once the rollout is open, so opening it does not count.
    frame->GetParamBlock(0)->GetDesc()->SetUserDlgProc(0, new RecordingDlgProc(&refreshes));
    frame->SetWidth(0, 3.0f);
    EXPECT_EQ(refreshes, 1);
    frame->SetUVWMesh(0, NewMeshNode());
    EXPECT_EQ(refreshes, 2);
    frame->EndEditParams(GetEditInterface(), 0, nullptr);
    frame->SetWidth(0, 4.0f);
    EXPECT_EQ(refreshes, 2) << "no rollout, nothing to refresh";
}

TEST_F(FrameObject, SetHighlightStoresTheFlagAndNotifiesDependentsOnce) {
    Watcher watcher(frame);
    frame->SetHighlight(1);
    EXPECT_EQ(frame->Highlight(), 1);
    // Expects one message in total, not one change among several, and seen[0] below needs a
    // non-empty list.
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].message, REFMSG_CHANGE);
    EXPECT_EQ(watcher.seen[0].part, PART_ALL);
    frame->SetHighlight(0);
    EXPECT_EQ(frame->Highlight(), 0);
    EXPECT_EQ(watcher.Changes(), 2);
}

TEST_F(FrameObject, DeletingThePickedNodeClearsTheFieldAndNotifiesOnce) {
    INode* mesh = NewMeshNode();
    frame->SetUVWMesh(0, mesh);
    Watcher watcher(frame);
    core()->DeleteNode(mesh);
    EXPECT_EQ(frame->UVWMeshNode(), nullptr);
    EXPECT_EQ(frame->GetParamBlock(0)->GetINode(pb_uvwmesh), nullptr);
    ASSERT_EQ(watcher.Changes(), 1);
    EXPECT_EQ(watcher.seen[0].meshNodeThen, nullptr) << "cleared before dependents hear of it";
}

TEST_F(FrameObject, DeletingTheBlockKeepsTheFieldWhileNotifying) {
    IParamBlock2* pb = frame->GetParamBlock(0);
    Watcher watcher(frame);
    // From here on pb is compared as an address and must not be dereferenced. Unlike the picked
    // node, the block field still holds its old value when dependents are told, and is null once
    // DeleteMe has returned.
    pb->DeleteMe();
    ASSERT_EQ(watcher.Changes(), 1);
    EXPECT_EQ(watcher.seen[0].pblockThen, pb) << "the frame leaves its field to the host";
    EXPECT_EQ(frame->GetParamBlock(0), nullptr) << "the host dropped the reference afterwards";
}

TEST_F(FrameObject, ValidityIsForeverWithoutAnimation) {
    frame->SetLength(0, 3.0f);
    EXPECT_EQ(frame->ObjectValidity(0), FOREVER);
    EXPECT_EQ(frame->ObjectValidity(500), FOREVER);
}

TEST_F(FrameObject, ValidityIsTheIntersectionOfTheSizesValidities) {
    core()->SetAnimateMode(TRUE);
    frame->SetLength(100, 20.0f);  // keys at 0 and 100: valid from 100 on, after the last key
    frame->SetWidth(300, 10.0f);   // keys at 0 and 300: valid from 300 on
    core()->SetAnimateMode(FALSE);
    // At 400 length is valid from 100 and width from 300, so the later start wins. At 200 length
    // is constant but width is between its keys, which leaves a single instant. At -10 both are
    // before their first key at 0.
    EXPECT_EQ(frame->ObjectValidity(400), Interval(300, TIME_PosInfinity));
    EXPECT_EQ(frame->ObjectValidity(200), Interval(200, 200));
    EXPECT_EQ(frame->ObjectValidity(-10), Interval(TIME_NegInfinity, 0));
}

TEST_F(FrameObject, CloneSharesThePickedNodeCopiesAnimationAndIsIndependent) {
    INode* mesh = NewMeshNode();
    frame->SetUVWMesh(0, mesh);
    frame->SetHighlight(1);
    frame->SetHeight(0, 5.0f);
    core()->SetAnimateMode(TRUE);
    // Adds a key of 20 at time 100 beside the 0 at time 0, so the copy has to report 10 at time 50
    // and two keys.
    frame->SetLength(100, 20.0f);
    core()->SetAnimateMode(FALSE);

    RemapDir* remap = NewRemapDir();
    TavrinObject* copy = static_cast<TavrinObject*>(frame->Clone(*remap));
    remap->DeleteThis();
    ASSERT_NE(copy, nullptr);
    INode* copyNode = core()->CreateObjectNode(copy);

    // The highlight is not carried over to the clone, and the picked node is shared rather than
    // copied.
    EXPECT_EQ(copy->Highlight(), 0);
    EXPECT_EQ(copy->UVWMeshNode(), mesh);
    EXPECT_NE(copy->GetParamBlock(0), frame->GetParamBlock(0));
    EXPECT_EQ(copy->GetParamBlock(0)->GetOwner(), copy);
    EXPECT_EQ(copy->GetLength(50), 10.0f);
    EXPECT_EQ(copy->GetParamBlock(0)->GetKeyCount(pb_length), 2);
    EXPECT_EQ(copy->GetHeight(0), 5.0f);

    copy->SetWidth(0, 7.0f);
    copy->SetHeight(0, 1.0f);
    // Writing to the copy must leave the original alone; a shared block would show 7 and 1 here.
    EXPECT_EQ(frame->GetWidth(0), 0.0f);
    EXPECT_EQ(frame->GetHeight(0), 5.0f);
    EXPECT_EQ(copyNode->GetObjectRef(), copy);
}

}  // namespace
