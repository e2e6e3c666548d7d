#include <gtest/gtest.h>

#include "hostsdk/modify_panel.h"
#include "map_channel_fixture.h"
#include "resources/tavrinmod_resource.h"
#include "tests/support/rollout_controls.h"

// The mapping follows what the user does in the rollouts: the next evaluation of a mapped node
// shows a size typed into the frame's rollout and a channel chosen in the modifier's.

namespace {

class RolloutMapping : public MapChannelTest {
protected:
    void SetUp() override {
        MapChannelTest::SetUp();
        PickMesh(PickedTriangles());
        UseMapChannel(1);
        node = core()->CreateObjectNode(TargetTriangles());
        node->AddModifier(mod);
    }
    void TearDown() override {
        ModifyPanel::Close();
        MapChannelTest::TearDown();
    }
    Mesh& Evaluated() { return static_cast<TriObject*>(node->EvalWorldState(0).obj)->mesh; }

    INode* node = nullptr;
};

TEST_F(RolloutMapping, AWidthTypedIntoTheFramesRolloutRemapsAtTheNextEvaluation) {
    ASSERT_TRUE(Evaluated().mapSupport(1));
    EXPECT_FLOAT_EQ(Evaluated().mapVerts(1)[1].x, 1.0f);  // x 0.5 across a width of 1
    ModifyPanel::Edit(frameNode, frame);
    HWND rollout = frame->GetParamBlock(0)->GetMap()->GetHWnd();

    TypeInto(GetDlgItem(rollout, 1008), "2");
    EXPECT_FLOAT_EQ(frame->GetWidth(0), 2.0f);
    const Point3 uvw = Evaluated().mapVerts(1)[1];
    EXPECT_FLOAT_EQ(uvw.x, 0.75f) << "x 0.5 across a width of 2";
    EXPECT_FLOAT_EQ(uvw.y, 0.0f) << "the length is unchanged";

    // A size set from code shows in the rollout.
    frame->SetWidth(0, 4.0f);
    EXPECT_EQ(TextOf(GetDlgItem(rollout, 1008)), "4.0");
    EXPECT_FLOAT_EQ(Evaluated().mapVerts(1)[1].x, 0.625f);
}

TEST_F(RolloutMapping, TheVertexColourButtonOfTheModifiersRolloutMovesTheMapping) {
    ASSERT_TRUE(Evaluated().mapSupport(1));
    EXPECT_FALSE(Evaluated().mapSupport(0));
    ModifyPanel::Edit(node, mod);
    HWND rollout = mod->pblock->GetMap()->GetHWnd();
    Click(GetDlgItem(rollout, IDC_VERTEX_COLOR));
    EXPECT_EQ(mod->pblock->GetInt(uvw_type), 1);
    EXPECT_TRUE(Evaluated().mapSupport(0));
    EXPECT_FALSE(Evaluated().mapSupport(1));

    Click(GetDlgItem(rollout, IDC_MAP_CHANNEL));
    TypeInto(GetDlgItem(rollout, IDC_CHANNEL_EDIT), "5");
    EXPECT_EQ(mod->pblock->GetInt(uvw_channel), 5);
    EXPECT_TRUE(Evaluated().mapSupport(5));
    EXPECT_FALSE(Evaluated().mapSupport(0));
}

}  // namespace
