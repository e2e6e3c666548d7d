/*
 * Drives pick mode the way a user would: click messages go to the buttons of the fixture's
 * rollout, PickNode stands for a click on a node, and the results are read back from the current
 * pick mode, the button's state and label, and the node held in the block. SetUp makes six nodes
 * of different kinds before it opens the rollout, so the expected lists depend on exactly that
 * scene. The ways of leaving without a pick are a table of actions, run by one parameterised test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control_host.h"
#include "hostsdk/custom_controls.h"
#include "hostsdk/plane_object.h"
#include "hostsdk/shape_object.h"
#include "rollout_fixture.h"
#include "tests/support/case_name.h"

namespace {

class PickModeTest : public RolloutTest {
protected:
    void SetUp() override {
        // Must come first: it loads the plug-in that NewFixtureNode creates from and resets the
        // scene.
        RolloutTest::SetUp();
        fixture = NewFixtureNode("fixture");
        box = NewMeshNode("box");
        // The same kind of object as box, so only the validator can tell the two apart.
        refused = NewMeshNode("refused box");
        plane = core()->CreateObjectNode(new PlaneObject);
        plane->SetName("plane");
        line = core()->CreateObjectNode(new SplineShape);
        line->SetName("line");
        other = NewFixtureNode("other fixture");
        block = BlockOf(fixture);
        rollout = Edit(fixture);
        ASSERT_NE(rollout, nullptr);
    }
    // SendMessage returns after the click has been handled, so a test can check the result on the
    // next line.
    void Press(int id) { SendMessageA(GetDlgItem(rollout, id), BM_CLICK, 0, 0); }
    bool Checked(int id) {
        ICustButton* b = GetICustButton(GetDlgItem(rollout, id));
        // The state is copied out before the control is released; a control that cannot be had
        // reads as unchecked.
        const bool on = b && b->IsChecked();
        ReleaseICustButton(b);
        return on;
    }
    static std::vector<std::string> Pickable() {
        Tab<INode*> nodes;
        GetPickableNodes(nodes);
        std::vector<std::string> names;
        for (int i = 0; i < nodes.Count(); ++i) names.push_back(nodes[i]->GetName());
        return names;
    }

    INode *fixture = nullptr, *box = nullptr, *refused = nullptr, *plane = nullptr, *line = nullptr,
          *other = nullptr;
    IParamBlock2* block = nullptr;
    HWND rollout = nullptr;
};

TEST_F(PickModeTest, PressingAPickButtonEntersPickModeWithTheButtonHighlighted) {
    EXPECT_EQ(GetCurPickMode(), nullptr);
    Press(IDC_GEOM_PICK);
    EXPECT_NE(GetCurPickMode(), nullptr);
    EXPECT_TRUE(Checked(IDC_GEOM_PICK));
    EXPECT_FALSE(Checked(IDC_HELPER_PICK));
}

TEST_F(PickModeTest, OnlyNodesThatPassTheValidatorAndTheClassFilterAreOffered) {
    Press(IDC_GEOM_PICK);
    // Of the six nodes, the two fixtures are helpers, the line is a shape and the refused box
    // fails the validator, which leaves two. The comparison also fixes their order.
    EXPECT_EQ(Pickable(), (std::vector<std::string>{"box", "plane"}))
        << "geometric objects, but not the one the validator refuses";
    Press(IDC_HELPER_PICK);
    EXPECT_FALSE(Checked(IDC_GEOM_PICK)) << "one pick mode at a time";
    EXPECT_EQ(Pickable(), (std::vector<std::string>{"fixture", "other fixture"}))
        << "helpers of the fixture's class only";
}

TEST_F(PickModeTest, PickingSetsTheParameterRelabelsTheButtonAndLeavesPickMode) {
    Press(IDC_GEOM_PICK);
    EXPECT_TRUE(PickNode(box));
    EXPECT_EQ(block->GetINode(fx_geom), box);
    EXPECT_EQ(Text(rollout, IDC_GEOM_PICK), "box");
    EXPECT_EQ(GetCurPickMode(), nullptr);
    EXPECT_FALSE(Checked(IDC_GEOM_PICK));
    // Written straight to the block, not through the button, so the label has to follow the
    // parameter itself. The cast gives the null a node type.
    block->SetValue(fx_geom, 0, static_cast<INode*>(nullptr));
    EXPECT_EQ(Text(rollout, IDC_GEOM_PICK), "None");
}

TEST_F(PickModeTest, ANodeThatIsNotOfferedIsNotTaken) {
    Press(IDC_GEOM_PICK);
    // A failed pick leaves the mode on, so one press serves all three nodes.
    for (INode* n : {refused, line, other}) {
        EXPECT_FALSE(PickNode(n)) << n->GetName();
        EXPECT_EQ(block->GetINode(fx_geom), nullptr);
    }
    EXPECT_NE(GetCurPickMode(), nullptr) << "still waiting for a pick";
    ClearPickMode();
    EXPECT_FALSE(PickNode(box)) << "no pick mode, no pick";
    EXPECT_EQ(block->GetINode(fx_geom), nullptr);
}

TEST_F(PickModeTest, AnOwnerThatCannotReferenceThePickedNodeKeepsItsValueAndLabel) {
    Press(IDC_HELPER_PICK);
    EXPECT_TRUE(PickNode(other));
    EXPECT_EQ(Text(rollout, IDC_HELPER_PICK), "other fixture") << "the accessor's label";
    Press(IDC_HELPER_PICK);
    // This node is in the offered list, as the filter test shows; the refusal comes only when the
    // reference is set.
    EXPECT_FALSE(PickNode(fixture)) << "the fixture's own node would refer to itself";
    EXPECT_EQ(block->GetINode(fx_helper), other);
    EXPECT_EQ(Text(rollout, IDC_HELPER_PICK), "other fixture");
    EXPECT_NE(GetCurPickMode(), nullptr);
}

struct WayOut {
    const char* name;
    std::function<void(HWND rollout, HWND button)> act;
};

const WayOut kWaysOut[] = {
    {"Escape on the button", [](HWND, HWND b) { PressKey(b, VK_ESCAPE); }},
    {"Escape through the dialog manager",
     [](HWND r, HWND b) {
         // The dialog manager sees the key before the button does and by default turns Escape into
         // a cancel command, a different route from the key sent directly.
         MSG m = {b, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
         IsDialogMessageA(r, &m);
     }},
    {"a right click on the button",
     [](HWND, HWND b) { ClickAt(b, 3, 3, WM_RBUTTONDOWN, WM_RBUTTONUP); }},
    {"a right click on the rollout",
     [](HWND r, HWND) { ClickAt(r, 2, 2, WM_RBUTTONDOWN, WM_RBUTTONUP); }},
    {"the button pressed again", [](HWND, HWND b) { SendMessageA(b, BM_CLICK, 0, 0); }},
};

class PickModeLeft : public PickModeTest, public testing::WithParamInterface<WayOut> {};

TEST_P(PickModeLeft, EscapeOrARightClickLeavesPickModeAndChangesNothing) {
    // A value set beforehand tells "unchanged" apart from "cleared to null".
    block->SetValue(fx_geom, 0, plane);
    Press(IDC_GEOM_PICK);
    ASSERT_NE(GetCurPickMode(), nullptr);
    GetParam().act(rollout, GetDlgItem(rollout, IDC_GEOM_PICK));
    EXPECT_EQ(GetCurPickMode(), nullptr);
    EXPECT_FALSE(Checked(IDC_GEOM_PICK));
    EXPECT_EQ(block->GetINode(fx_geom), plane);
    EXPECT_EQ(Text(rollout, IDC_GEOM_PICK), "plane");
}

INSTANTIATE_TEST_SUITE_P(Ways, PickModeLeft, testing::ValuesIn(kWaysOut), ByCaseName());

TEST_F(PickModeTest, ClosingTheRolloutLeavesPickMode) {
    Press(IDC_GEOM_PICK);
    // The window handle in rollout is dead from here on; TearDown will call Close a second time.
    ModifyPanel::Close();
    EXPECT_EQ(GetCurPickMode(), nullptr);
    EXPECT_FALSE(PickNode(box));
}

}  // namespace
