/*
 * Drives a plugin's rollout with real window messages and checks that controls and parameter block
 * stay in step. Input goes from a control through the map into the block, and changes from code or
 * of the current time come back into the controls. The fixture opens the rollout of a new node
 * before each test, and counters in stats show when the plugin's own dialog procedure is made,
 * called and released.
 */
#include <gtest/gtest.h>

#include "control_host.h"
#include "host/automation/window_picture.h"
#include "rollout_fixture.h"
#include "tests/support/case_name.h"

namespace {

class ParamMapTest : public RolloutTest {
protected:
    void SetUp() override {
        RolloutTest::SetUp();
        node = NewFixtureNode("fixture");
        block = BlockOf(node);
        rollout = Edit(node);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use rollout
        // without checking it.
        ASSERT_NE(rollout, nullptr);
    }
    // Types into a field as the user does: focus, select all, the characters, Enter.
    void Type(int editId, const char* text) {
        SetFocus(GetDlgItem(rollout, editId));
        // The keys go to whichever window has the focus now, since a custom control may pass it on
        // to a child window.
        HWND typing = GetFocus();
        // 0 to -1 selects the whole text, so the typing replaces the old value instead of adding
        // to it.
        SendMessageA(typing, EM_SETSEL, 0, -1);
        TypeText(typing, text);
        PressKey(typing, VK_RETURN);
    }
    // A click on the upper or lower half of a spinner.
    void Spin(int spinId, bool up) {
        HWND spin = GetDlgItem(rollout, spinId);
        RECT r;
        GetClientRect(spin, &r);
        // The bottom of a client rectangle is exclusive: bottom - 1 is the last row, and bottom -
        // 2 lies just inside the lower half.
        ClickAt(spin, r.right / 2, up ? 1 : r.bottom - 2);
    }

    INode* node = nullptr;
    IParamBlock2* block = nullptr;
    HWND rollout = nullptr;
};

TEST_F(ParamMapTest, TheRolloutIsThePluginsTemplateInTheCommandPanel) {
    EXPECT_TRUE(GetWindowLongA(rollout, GWL_STYLE) & WS_CHILD);
    HWND panel = GetParent(rollout);
    char cls[64];
    GetClassNameA(panel, cls, sizeof cls);
    EXPECT_STREQ(cls, "TavrinCommandPanel");
    EXPECT_EQ(Text(rollout), "Fixture Rollout") << "titled by the descriptor's string";
    GetClassNameA(GetDlgItem(rollout, IDC_SIZE_SPIN), cls, sizeof cls);
    EXPECT_STREQ(cls, "SpinnerControl");
    std::string error;
    // Leaves a picture of the panel in the working directory; a failed save fails the test with
    // its reason.
    EXPECT_TRUE(automation::SaveWindowPng(panel, "fixture_rollout.png", error)) << error;
}

TEST_F(ParamMapTest, ControlsStartWithTheBlocksValues) {
    EXPECT_EQ(Text(rollout, IDC_SIZE_EDIT), "1.5");
    EXPECT_EQ(Text(rollout, IDC_COUNT_EDIT), "3");
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_KIND_A), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_KIND_B), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_FLAG), BST_UNCHECKED);
    EXPECT_EQ(Text(rollout, IDC_GEOM_PICK), "None") << "no node: the template's text";
}

TEST_F(ParamMapTest, TypingIntoAFieldSetsTheParameterThroughTheBlock) {
    // The refresh is measured against this count, because opening the rollout may have raised it
    // already.
    const int changesBefore = stats->updates;
    Type(IDC_SIZE_EDIT, "12.25");
    EXPECT_FLOAT_EQ(block->GetFloat(fx_size), 12.25f);
    EXPECT_GT(stats->updates, changesBefore) << "the owner heard of the change and refreshed";
    Type(IDC_COUNT_EDIT, "42");
    EXPECT_EQ(block->GetInt(fx_count), 42);
    EXPECT_EQ(Text(rollout, IDC_COUNT_EDIT), "42");
}

TEST_F(ParamMapTest, TextTypedWithoutEnterIsTakenWhenTheFieldOrTheRolloutIsLeft) {
    SetFocus(GetDlgItem(rollout, IDC_COUNT_EDIT));
    HWND typing = GetFocus();
    SendMessageA(typing, EM_SETSEL, 0, -1);
    TypeText(typing, "17");
    // No Enter was sent; moving the focus to the other field is what commits the 17.
    SetFocus(GetDlgItem(rollout, IDC_SIZE_EDIT));
    EXPECT_EQ(block->GetInt(fx_count), 17) << "the field lost the focus";
    typing = GetFocus();
    SendMessageA(typing, EM_SETSEL, 0, -1);
    TypeText(typing, "8.5");
    // The size field still has the focus here, so closing must commit its text before the windows
    // go.
    ModifyPanel::Close();
    EXPECT_FLOAT_EQ(block->GetFloat(fx_size), 8.5f) << "the rollout closed";
}

// stored is a float for both kinds of field; the test converts the int count before comparing.
struct ClampCase {
    const char* name;
    int edit;
    const char* typed;
    const char* shown;
    float stored;
};

// The ranges are 0 to 100 for the size and 1 to 99 for the count. The field must show the clamped
// value too, a float with its decimal as "100.0" and an int as "1".
const ClampCase kOutsideTheRange[] = {
    {"a size above", IDC_SIZE_EDIT, "1000", "100.0", 100.0f},
    {"a size below", IDC_SIZE_EDIT, "-5", "0.0", 0.0f},
    {"a count below", IDC_COUNT_EDIT, "0", "1", 1.0f},
    {"a count above", IDC_COUNT_EDIT, "250", "99", 99.0f},
};

class TypedValueOutsideTheRange : public ParamMapTest,
                                  public testing::WithParamInterface<ClampCase> {};

TEST_P(TypedValueOutsideTheRange, IsClampedBeforeItIsStored) {
    Type(GetParam().edit, GetParam().typed);
    EXPECT_EQ(Text(rollout, GetParam().edit), GetParam().shown);
    const float stored = GetParam().edit == IDC_SIZE_EDIT
                             ? block->GetFloat(fx_size)
                             : static_cast<float>(block->GetInt(fx_count));
    EXPECT_EQ(stored, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, TypedValueOutsideTheRange, testing::ValuesIn(kOutsideTheRange),
                         ByCaseName());

TEST_F(ParamMapTest, SpinnerClicksMoveTheParameterByItsStep) {
    Spin(IDC_SIZE_SPIN, true);
    // One click up adds a step of 0.5 to the default of 1.5.
    EXPECT_FLOAT_EQ(block->GetFloat(fx_size), 2.0f);
    Spin(IDC_COUNT_SPIN, false);
    Spin(IDC_COUNT_SPIN, false);
    // The count starts at 3, so two clicks reach 1 and this third one must not go below it.
    Spin(IDC_COUNT_SPIN, false);
    EXPECT_EQ(block->GetInt(fx_count), 1) << "held at the low end of 1 to 99";
    EXPECT_EQ(Text(rollout, IDC_COUNT_EDIT), "1");
}

TEST_F(ParamMapTest, ARightClickOnASpinnerRestoresTheDefault) {
    // Moves the size away from its default first, so that the return to 1.5 can be seen.
    Type(IDC_SIZE_EDIT, "40");
    HWND spin = GetDlgItem(rollout, IDC_SIZE_SPIN);
    ClickAt(spin, 2, 2, WM_RBUTTONDOWN, WM_RBUTTONUP);
    EXPECT_FLOAT_EQ(block->GetFloat(fx_size), 1.5f);
}

TEST_F(ParamMapTest, AChangeOfTheParameterFromCodeShowsInTheControls) {
    block->SetValue(fx_size, 0, 7.5f);
    block->SetValue(fx_count, 0, 12);
    // The value is the button's position: 0 is A, 1 is B and 2 is C.
    block->SetValue(fx_kind, 0, 2);
    block->SetValue(fx_flag, 0, 1);
    EXPECT_EQ(Text(rollout, IDC_SIZE_EDIT), "7.5");
    EXPECT_EQ(Text(rollout, IDC_COUNT_EDIT), "12");
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_KIND_A), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_KIND_C), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_FLAG), BST_CHECKED);
    // Set from code, this passes no field, so the clamp to 100 comes from the block itself.
    block->SetValue(fx_size, 0, 5000.0f);
    EXPECT_EQ(Text(rollout, IDC_SIZE_EDIT), "100.0") << "the block holds its range too";
}

TEST_F(ParamMapTest, AnAnimatedValueShowsAsItIsAtTheCurrentTime) {
    core()->SetAnimateMode(TRUE);
    // The time must be set before typing, because the key goes to the current time.
    core()->SetTime(100);
    Type(IDC_SIZE_EDIT, "11.5");
    core()->SetAnimateMode(FALSE);
    // One key at 100 for the typed 11.5 and one at 0 for the old 1.5.
    EXPECT_EQ(block->GetKeyCount(fx_size), 2) << "typing in animate mode sets a key";
    core()->SetTime(50);
    // Halfway between 1.5 and 11.5. Nothing set the parameter here; the change of time alone has
    // to refresh the field.
    EXPECT_EQ(Text(rollout, IDC_SIZE_EDIT), "6.5");
    core()->SetTime(0);
    EXPECT_EQ(Text(rollout, IDC_SIZE_EDIT), "1.5");
}

TEST_F(ParamMapTest, RadioButtonsAndCheckBoxesSetTheirIntParameters) {
    // BM_CLICK makes the button act as if clicked with the mouse, so its parent is notified just
    // as for a user.
    SendMessageA(GetDlgItem(rollout, IDC_KIND_B), BM_CLICK, 0, 0);
    EXPECT_EQ(block->GetInt(fx_kind), 1);
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_KIND_A), BST_UNCHECKED);
    SendMessageA(GetDlgItem(rollout, IDC_KIND_C), BM_CLICK, 0, 0);
    EXPECT_EQ(block->GetInt(fx_kind), 2);
    SendMessageA(GetDlgItem(rollout, IDC_FLAG), BM_CLICK, 0, 0);
    EXPECT_EQ(block->GetInt(fx_flag), 1);
    // The second click turns the flag back to 0, so the box toggles rather than just sets.
    SendMessageA(GetDlgItem(rollout, IDC_FLAG), BM_CLICK, 0, 0);
    EXPECT_EQ(block->GetInt(fx_flag), 0);
}

TEST_F(ParamMapTest, TheUserProcedureIsInitialisedAfterTheControlsAndHearsEveryMessage) {
    EXPECT_EQ(stats->procsMade, 1);
    EXPECT_EQ(stats->inits, 1);
    // The text was copied during the procedure's init, so it shows the order: controls first, user
    // procedure second.
    EXPECT_STREQ(stats->sizeTextAtInit, "1.5") << "the map had set the field up";
    EXPECT_STREQ(stats->pickTextAtInit, "None");
    const int before = stats->messages;
    SendMessageA(rollout, WM_USER + 7, 0, 0);
    // A message sent straight to the rollout arrives exactly once; a spinner click may cause
    // several, so below only an increase is asked for.
    EXPECT_EQ(stats->messages, before + 1);
    Spin(IDC_COUNT_SPIN, true);
    EXPECT_GT(stats->messages, before + 1) << "the spinner's own messages reach it too";
}

TEST_F(ParamMapTest, EachUserProcedureIsReleasedExactlyOnce) {
    ModifyPanel::Close();
    EXPECT_EQ(stats->procsDeleted, 1);
    for (int i = 0; i < 3; ++i) {
        Edit(node);
        ModifyPanel::Close();
    }
    // One procedure from SetUp and three from the loop make 4, and as many must be released.
    EXPECT_EQ(stats->procsMade, 4);
    EXPECT_EQ(stats->procsDeleted, 4);
}

TEST_F(ParamMapTest, TheRolloutsOfAnEditedObjectStandOneBelowTheOther) {
    // The object's second block, id 1, has a map of its own while the object is being edited.
    IParamMap2* other = node->GetObjectRef()->GetParamBlockByID(1)->GetMap();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetParent(other->GetHWnd()), GetParent(rollout));
    RECT first, second;
    GetWindowRect(rollout, &first);
    GetWindowRect(other->GetHWnd(), &second);
    // Both rectangles are in screen coordinates, where y grows downwards.
    EXPECT_GT(second.top, first.bottom);
    EXPECT_EQ(Text(other->GetHWnd()), "Other");
}

TEST_F(ParamMapTest, ATemplateThePluginDoesNotHaveGivesARolloutThatSaysSo) {
    HWND other = node->GetObjectRef()->GetParamBlockByID(1)->GetMap()->GetHWnd();
    // The rollout window is made even without a template, and its first child is the note with the
    // reason.
    HWND note = GetWindow(other, GW_CHILD);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Text(note), "No rollout: rollout.dlo has no child dialog template 399.");
}

}  // namespace
