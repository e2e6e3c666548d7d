#include <gtest/gtest.h>

#include "frame_support.h"
#include "host/automation/modal_responder.h"
#include "hostsdk/create_mode.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/scene_view.h"
#include "resources/tavrin_resource.h"
#include "tests/support/resource_counts.h"
#include "tests/support/rollout_controls.h"

namespace {

// A frame created with the mouse in the top view (100 pixels to a unit, the plane's origin at
// (320, 240), the grid snap on at 0.1) while the command panel shows its rollout.
class FrameCreationRollout : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        frameClass = ClassDirectory::Get().FindClass(HELPER_CLASS_ID, TAVRIN_CLASS_ID);
        ASSERT_NE(frameClass, nullptr);
        views.SetGrid(ViewGrid{0.1f, true});
    }
    void TearDown() override {
        ModifyPanel::Close();
        SceneTest::TearDown();
    }
    Viewport& Top() { return views.Get(ViewKind::Top); }
    // The rollout of the frame being created, as the Create page shows it; null when none.
    static HWND CreatedRollout() {
        BaseObject* obj = CreateMode::Edited();
        IParamMap2* map = obj && obj->GetParamBlock(0) ? obj->GetParamBlock(0)->GetMap() : nullptr;
        return map ? map->GetHWnd() : nullptr;
    }
    // The frame's one rollout, whoever opened it.
    IParamMap2* FrameMap() {
        return static_cast<ClassDesc2*>(frameClass)->GetParamBlockDesc(0)->GetMap();
    }

    ClassDesc* frameClass = nullptr;
    Viewports views;
    CreateMode mode;
    automation::ModalResponder responder;
};

TEST_F(FrameCreationRollout, TheSizeFieldsShowEachMoveOfTheDrag) {
    ASSERT_TRUE(mode.Start(frameClass, Top())) << mode.Error();
    // Open before the mouse has done anything, with the frame's own procedure at work.
    const HWND rollout = CreatedRollout();
    ASSERT_NE(rollout, nullptr);
    EXPECT_TRUE(IsWindowVisible(rollout));
    EXPECT_EQ(TextOf(GetDlgItem(rollout, IDC_TITLE)), "T a v r i n");
    EXPECT_EQ(TextOf(GetDlgItem(rollout, IDC_LENGTH_EDIT)), "0.0");
    mode.MouseMove(IPoint2(330, 230));
    // The press at plane point (0.2, 0.3).
    mode.ButtonDown(IPoint2(340, 210));
    struct Move {
        IPoint2 to;
        const char* length;
        const char* width;
    };
    const Move moves[] = {{IPoint2(390, 110), "1.0", "0.5"},
                          {IPoint2(440, 10), "2.0", "1.0"},
                          {IPoint2(300, 260), "0.5", "0.4"},
                          {IPoint2(341, 209), "0.0", "0.0"},
                          {IPoint2(333, 17), "1.9", "0.1"}};
    for (const Move& m : moves) {
        mode.MouseMove(m.to);
        ASSERT_EQ(CreatedRollout(), rollout) << "the same rollout serves the whole drag";
        EXPECT_EQ(TextOf(GetDlgItem(rollout, IDC_LENGTH_EDIT)), m.length)
            << m.to.x << " " << m.to.y;
        EXPECT_EQ(TextOf(GetDlgItem(rollout, IDC_WIDTH_EDIT)), m.width) << m.to.x << " " << m.to.y;
        EXPECT_EQ(TextOf(GetDlgItem(rollout, IDC_HEIGHT_EDIT)), "0.0") << m.to.x << " " << m.to.y;
    }
    mode.ButtonUp(IPoint2(333, 17));
    ASSERT_EQ(mode.GetState(), CreateMode::State::Created);
    EXPECT_FALSE(IsWindow(rollout));
    EXPECT_EQ(CreateMode::Edited(), nullptr);
    EXPECT_EQ(FrameMap(), nullptr);
    // The Modify panel then shows the sizes the drag left.
    ModifyPanel::Edit(mode.Node(), mode.Node()->GetObjectRef());
    ASSERT_NE(FrameMap(), nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(FrameMap()->GetHWnd(), IDC_LENGTH_EDIT)), "1.9");
    EXPECT_EQ(TextOf(GetDlgItem(FrameMap()->GetHWnd(), IDC_WIDTH_EDIT)), "0.1");
}

TEST_F(FrameCreationRollout, ACreationClosesTheRolloutOfTheFrameInTheModifyPanel) {
    TavrinObject* edited = NewFrame();
    ASSERT_NE(edited, nullptr);
    edited->SetLength(0, 5.0f);
    INode* editedNode = core()->CreateObjectNode(edited);
    ModifyPanel::Edit(editedNode, edited);
    ASSERT_NE(FrameMap(), nullptr);
    const HWND modifyRollout = FrameMap()->GetHWnd();
    ASSERT_TRUE(mode.Start(frameClass, Top()));
    EXPECT_FALSE(IsWindow(modifyRollout));
    EXPECT_EQ(ModifyPanel::Current(), nullptr);
    const HWND rollout = CreatedRollout();
    ASSERT_NE(rollout, nullptr);
    EXPECT_EQ(FrameMap()->GetHWnd(), rollout);
    EXPECT_EQ(TextOf(GetDlgItem(rollout, IDC_LENGTH_EDIT)), "0.0");
    mode.ButtonDown(IPoint2(340, 210));
    mode.MouseMove(IPoint2(440, 10));
    EXPECT_EQ(TextOf(GetDlgItem(rollout, IDC_LENGTH_EDIT)), "2.0");
    mode.ButtonUp(IPoint2(440, 10));
    EXPECT_EQ(edited->GetLength(0), 5.0f);
}

// Escape and a right click both abort; the frame may be given up before the press, at it, or
// during the drag.
struct AbortCase {
    const char* name;
    bool press;
    int moves;
};

void PrintTo(const AbortCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameCreationAborted : public FrameCreationRollout,
                             public testing::WithParamInterface<AbortCase> {
protected:
    void SetUp() override {
        FrameCreationRollout::SetUp();
        // What lives as long as the process comes with the first rollout: the panel, the
        // buttons' image lists.
        ASSERT_TRUE(mode.Start(frameClass, Top()));
        mode.Abort(IPoint2());
    }
};

TEST_P(FrameCreationAborted, LeavesNoRolloutNodeOrHeapBlock) {
    const int windows = test_support::ThreadWindowCount();
    const int gdi = test_support::LiveGdiObjects();
    const size_t blocks = HostHeapLiveBlocks();
    ASSERT_TRUE(mode.Start(frameClass, Top()));
    const HWND rollout = CreatedRollout();
    ASSERT_NE(rollout, nullptr);
    mode.MouseMove(IPoint2(330, 230));
    if (GetParam().press) mode.ButtonDown(IPoint2(340, 210));
    for (int i = 1; i <= GetParam().moves; ++i) mode.MouseMove(IPoint2(340 + 30 * i, 210 - 50 * i));
    mode.Abort(IPoint2(430, 60));
    EXPECT_EQ(mode.GetState(), CreateMode::State::Aborted);
    EXPECT_FALSE(IsWindow(rollout));
    EXPECT_EQ(CreateMode::Edited(), nullptr);
    EXPECT_EQ(FrameMap(), nullptr);
    EXPECT_EQ(core()->NumSceneNodes(), 0);
    EXPECT_EQ(test_support::ThreadWindowCount(), windows);
    EXPECT_EQ(test_support::LiveGdiObjects(), gdi);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

const AbortCase kAborts[] = {
    {"BeforeThePress", false, 0},
    {"AtThePress", true, 0},
    {"DuringTheDrag", true, 3},
};

INSTANTIATE_TEST_SUITE_P(When, FrameCreationAborted, testing::ValuesIn(kAborts),
                         [](const testing::TestParamInfo<AbortCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
