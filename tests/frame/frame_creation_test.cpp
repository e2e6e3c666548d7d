/*
 * Drives the host's create mode with scripted mouse positions and checks the frame, the node and
 * the view state that result, including snapping, view planes, time and aborts. Several tests go
 * through Drag, which starts the mode, moves, presses and normally releases, then take the frame
 * from Created and its placement from mode.Node(). Start comes before the mouse calls, and the
 * node can be read from then on. In the top view a pixel (x, y) is plane point ((x - 320) / 100,
 * (240 - y) / 100), which the grid then rounds to the nearest 0.1.
 */
#include <gtest/gtest.h>

#include "frame/tavrin_create_callback.h"
#include "frame_support.h"
#include "hostsdk/create_mode.h"
#include "hostsdk/scene_view.h"
#include "tests/support/case_name.h"

namespace {

// Creating frames with the mouse in the host's views (100 pixels to a unit, the plane's origin
// at (320, 240)), with the grid snap on at 0.1 unless a test turns it off.
class FrameCreation : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        frameClass = ClassDirectory::Get().FindClass(HELPER_CLASS_ID, TAVRIN_CLASS_ID);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // pass frameClass on without checking it.
        ASSERT_NE(frameClass, nullptr);
        views.SetGrid(ViewGrid{0.1f, true});
    }
    // A drag as the user makes one: the mouse comes to the first corner, presses, moves in
    // steps to the second and lets go there.
    void Drag(Viewport& view, IPoint2 from, IPoint2 to, bool release = true) {
        // A failed assertion here leaves Drag only, not the calling test, which is why callers
        // still check the frame they get back.
        ASSERT_TRUE(mode.Start(frameClass, view)) << mode.Error();
        mode.MouseMove(IPoint2(from.x - 7, from.y + 5));
        mode.MouseMove(from);
        mode.ButtonDown(from);
        // Multiplying before dividing keeps the third step exactly on the second corner. From
        // (340, 210) to (440, 10) the moves go to (373, 144), (406, 77) and (440, 10).
        for (int i = 1; i <= 3; ++i)
            mode.MouseMove(
                IPoint2(from.x + (to.x - from.x) * i / 3, from.y + (to.y - from.y) * i / 3));
        // With release false the button stays down, so the caller can go on with the same drag.
        if (release) mode.ButtonUp(to);
    }
    // A wrong state is recorded as a failure but does not stop the test; null comes back when the
    // mode has no node, so callers assert on the result before using it.
    TavrinObject* Created() {
        EXPECT_EQ(mode.GetState(), CreateMode::State::Created);
        return mode.Node() ? static_cast<TavrinObject*>(FrameOf(mode.Node()->GetObjectRef()))
                           : nullptr;
    }

    ClassDesc* frameClass = nullptr;
    Viewports views;
    // Declared after views and so destroyed before it: the mode is given a viewport at Start and
    // works on it in later mouse calls that name none.
    CreateMode mode;
};

// The rectangle from plane point (0.2, 0.3) to (1.2, 2.3) at screen (340, 210) and (440, 10),
// dragged from each corner to the opposite one.
TEST_F(FrameCreation, ADragFromAnyCornerGivesTheSameFrame) {
    const IPoint2 corners[4][2] = {{IPoint2(340, 210), IPoint2(440, 10)},
                                   {IPoint2(440, 10), IPoint2(340, 210)},
                                   {IPoint2(340, 10), IPoint2(440, 210)},
                                   {IPoint2(440, 210), IPoint2(340, 10)}};
    Matrix3 first;
    float firstLength = 0, firstWidth = 0;
    for (int i = 0; i < 4; ++i) {
        Drag(views.Get(ViewKind::Top), corners[i][0], corners[i][1]);
        TavrinObject* frame = Created();
        ASSERT_NE(frame, nullptr);
        const Matrix3 tm = mode.Node()->GetNodeTM(0);
        // Width along the plane's x, length along its y, both positive.
        EXPECT_NEAR(frame->GetWidth(0), 1.0f, 1e-5f) << i;
        EXPECT_NEAR(frame->GetLength(0), 2.0f, 1e-5f) << i;
        EXPECT_EQ(frame->GetHeight(0), 0.0f) << i;
        // At the rectangle's centre, 0.005 above the plane, not turned.
        EXPECT_NEAR(tm.GetTrans().x, 0.7f, 1e-5f) << i;
        EXPECT_NEAR(tm.GetTrans().y, 1.3f, 1e-5f) << i;
        EXPECT_EQ(tm.GetTrans().z, 0.005f) << i;
        EXPECT_EQ(tm.GetRow(0), Point3(1, 0, 0)) << i;
        EXPECT_EQ(tm.GetRow(1), Point3(0, 1, 0)) << i;
        EXPECT_EQ(tm.GetRow(2), Point3(0, 0, 1)) << i;
        if (i == 0) {
            first = tm;
            firstLength = frame->GetLength(0);
            firstWidth = frame->GetWidth(0);
        } else {
            // The checks above allow 1e-5, but the four drags must agree with each other with no
            // tolerance at all, so the order of the corners may not even change the rounding.
            EXPECT_TRUE(tm == first) << i;
            EXPECT_EQ(frame->GetLength(0), firstLength) << i;
            EXPECT_EQ(frame->GetWidth(0), firstWidth) << i;
        }
    }
    // The one mode object is started four times and each creation leaves its node in the scene;
    // the last one is the selected one.
    EXPECT_EQ(core()->NumSceneNodes(), 4);
    EXPECT_EQ(core()->GetSelNode(0), mode.Node());
}

TEST_F(FrameCreation, WithoutSnapTheFrameFollowsTheMouse) {
    views.SetGrid(ViewGrid{0.1f, false});
    Drag(views.Get(ViewKind::Top), IPoint2(333, 217), IPoint2(301, 160));
    TavrinObject* frame = Created();
    ASSERT_NE(frame, nullptr);
    // The pixels are plane points (0.13, 0.23) and (-0.19, 0.8), hence 0.32 by 0.57. With the snap
    // on they would round to (0.1, 0.2) and (-0.2, 0.8), giving 0.3 by 0.6, so the sizes tell the
    // two settings apart.
    EXPECT_NEAR(frame->GetWidth(0), 0.32f, 1e-5f);
    EXPECT_NEAR(frame->GetLength(0), 0.57f, 1e-5f);
    const Point3 t = mode.Node()->GetNodeTM(0).GetTrans();
    EXPECT_NEAR(t.x, (0.13f - 0.19f) / 2, 1e-5f);
    EXPECT_NEAR(t.y, (0.23f + 0.8f) / 2, 1e-5f);
}

struct PlaneCase {
    ViewKind kind;
    Point3 centre;  // the world position of the plane point (0.7, 1.3) raised by 0.005
};

class FrameCreationInView : public FrameCreation, public testing::WithParamInterface<PlaneCase> {};

TEST_P(FrameCreationInView, PutsTheFrameOnTheViewsPlane) {
    Viewport& view = views.Get(GetParam().kind);
    Drag(view, IPoint2(340, 210), IPoint2(440, 10));
    TavrinObject* frame = Created();
    ASSERT_NE(frame, nullptr);
    const Matrix3 tm = mode.Node()->GetNodeTM(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(tm.GetTrans()[i], GetParam().centre[i], 1e-5f) << view.Name() << " " << i;
        // The node takes its axes from the view's plane, so the frame's width and length run along
        // the plane's x and y whichever way that plane faces in the world.
        EXPECT_EQ(tm.GetRow(i), view.PlaneTM().GetRow(i)) << view.Name() << " " << i;
    }
    EXPECT_NEAR(frame->GetWidth(0), 1.0f, 1e-5f);
    EXPECT_NEAR(frame->GetLength(0), 2.0f, 1e-5f);
    // Its box lies 0.005 in front of the plane, within the drag (and the marker's reach).
    const Box3 box = NodeWorldBox(mode.Node(), 0, view);
    // The marker reaches 0.7 of the length to each side of the centre: 0.7 x 2 = 1.4 around y =
    // 1.3 gives -0.1 to 2.7, which is 0.4 beyond the drag at both ends. Across the width the box
    // is just the drag, 0.2 to 1.2.
    const Point3 lo = Point3(0.2f, 0.3f - 0.4f, 0.005f) * view.PlaneTM();
    const Point3 hi = Point3(1.2f, 2.3f + 0.4f, 0.005f) * view.PlaneTM();
    for (int i = 0; i < 3; ++i) {
        // A plane axis may run against a world axis, which swaps the corners: in the left view
        // plane x from 0.2 to 1.2 becomes world y from -0.2 to -1.2.
        EXPECT_NEAR(box.pmin[i], std::min(lo[i], hi[i]), 1e-5f) << view.Name() << " " << i;
        EXPECT_NEAR(box.pmax[i], std::max(lo[i], hi[i]), 1e-5f) << view.Name() << " " << i;
    }
}

// The raise of 0.005 is along each plane's own normal: world z in the top view, world -y in the
// front view and world -x in the left view.
INSTANTIATE_TEST_SUITE_P(Views, FrameCreationInView,
                         testing::Values(PlaneCase{ViewKind::Top, Point3(0.7f, 1.3f, 0.005f)},
                                         PlaneCase{ViewKind::Front, Point3(0.7f, -0.005f, 1.3f)},
                                         PlaneCase{ViewKind::Left, Point3(-0.005f, -0.7f, 1.3f)}));

TEST_F(FrameCreation, SizesAreWrittenAtTimeZeroWhateverTheCurrentTime) {
    core()->SetTime(4800);
    core()->SetAnimateMode(TRUE);
    Drag(views.Get(ViewKind::Top), IPoint2(340, 210), IPoint2(440, 10));
    TavrinObject* frame = Created();
    ASSERT_NE(frame, nullptr);
    // One key each, at time 0: the sizes hold at every time.
    for (ParamID id : {pb_length, pb_width, pb_height})
        EXPECT_EQ(frame->GetParamBlock(0)->GetKeyCount(id), 1) << id;
    EXPECT_NEAR(frame->GetLength(0), 2.0f, 1e-5f);
    EXPECT_EQ(frame->GetLength(4800), frame->GetLength(0));
    EXPECT_EQ(frame->GetWidth(-100), frame->GetWidth(0));
    // A single key holds its value before and after its own time, so nothing about the object
    // varies and its validity has no end.
    EXPECT_EQ(frame->ObjectValidity(4800), FOREVER);
}

TEST_F(FrameCreation, EveryMoveOfTheDragSetsTheHeightBackToZero) {
    Drag(views.Get(ViewKind::Top), IPoint2(340, 210), IPoint2(400, 100), false);
    // Created would report a failure here, as the drag is still under way, so the frame is taken
    // from the node directly.
    TavrinObject* frame = static_cast<TavrinObject*>(FrameOf(mode.Node()->GetObjectRef()));
    frame->SetHeight(0, 3);
    mode.MouseMove(IPoint2(440, 10));
    EXPECT_EQ(frame->GetHeight(0), 0.0f);
    // The move has already cleared the height, so it is set again to show that the release clears
    // it by itself.
    frame->SetHeight(0, 3);
    mode.ButtonUp(IPoint2(440, 10));
    EXPECT_EQ(frame->GetHeight(0), 0.0f);
    EXPECT_EQ(mode.GetState(), CreateMode::State::Created);
}

TEST_F(FrameCreation, APressAndReleaseAtOnePointGivesAFrameOfSizeZero) {
    ASSERT_TRUE(mode.Start(frameClass, views.Get(ViewKind::Top)));
    mode.ButtonDown(IPoint2(352, 198));
    // After the press the node sits at the pressed point, on the plane.
    const Point3 pressed = mode.Node()->GetNodeTM(0).GetTrans();
    // The pixel is plane point (0.32, 0.42), which snaps to (0.3, 0.4). Until the release the node
    // stands 0.005 further along x and y, with z still 0.
    EXPECT_NEAR(pressed.x, 0.305f, 1e-5f);
    EXPECT_NEAR(pressed.y, 0.405f, 1e-5f);
    EXPECT_EQ(pressed.z, 0.0f);
    mode.ButtonUp(IPoint2(352, 198));
    TavrinObject* frame = Created();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetLength(0), 0.0f);
    EXPECT_EQ(frame->GetWidth(0), 0.0f);
    EXPECT_EQ(frame->GetHeight(0), 0.0f);
    const Point3 t = mode.Node()->GetNodeTM(0).GetTrans();
    // The release puts the node on the snapped point itself and raises it by 0.005, even though
    // the rectangle has no extent.
    EXPECT_NEAR(t.x, 0.3f, 1e-6f);
    EXPECT_NEAR(t.y, 0.4f, 1e-6f);
    EXPECT_EQ(t.z, 0.005f);
}

enum class AbortWhen { DuringTheDrag, BeforeThePress, DuringTheFreeMoves };

struct AbortCase {
    const char* name;
    AbortWhen when;
};

// Escape during the drag, a right click before the press, Escape during the free moves.
const AbortCase kAborts[] = {{"during the drag", AbortWhen::DuringTheDrag},
                             {"before the press", AbortWhen::BeforeThePress},
                             {"during the free moves", AbortWhen::DuringTheFreeMoves}};

class FrameCreationAbort : public FrameCreation, public testing::WithParamInterface<AbortCase> {};

TEST_P(FrameCreationAbort, LeavesNoNodeAndNoObject) {
    const AbortWhen when = GetParam().when;
    // Counted before Start, since the node and its frame exist before any press; an abort without
    // a press therefore also has something to take away.
    const size_t blocks = HostHeapLiveBlocks();
    ASSERT_TRUE(mode.Start(frameClass, views.Get(ViewKind::Top)));
    mode.MouseMove(IPoint2(340, 210));
    if (when == AbortWhen::DuringTheDrag) {
        mode.ButtonDown(IPoint2(340, 210));
        mode.MouseMove(IPoint2(400, 100));
    }
    // Neither of the two cases without a press touches the button: this one makes a second free
    // move, the other aborts after the first. All three end through the same Abort call.
    if (when == AbortWhen::BeforeThePress) mode.MouseMove(IPoint2(345, 215));
    mode.Abort(IPoint2(400, 100));
    EXPECT_EQ(mode.GetState(), CreateMode::State::Aborted);
    EXPECT_EQ(core()->NumSceneNodes(), 0);
    EXPECT_EQ(core()->GetSelNodeCount(), 0);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

INSTANTIATE_TEST_SUITE_P(Aborts, FrameCreationAbort, testing::ValuesIn(kAborts), ByCaseName());

TEST_F(FrameCreation, FreeMovesShowTheSnapPreview) {
    Viewport& top = views.Get(ViewKind::Top);
    ASSERT_TRUE(mode.Start(frameClass, top));
    mode.MouseMove(IPoint2(357, 228));
    EXPECT_TRUE(top.SnapPreviewShown());
    // The pixel is plane point (0.37, 0.12), which the grid rounds to (0.4, 0.1).
    EXPECT_FLOAT_EQ(top.SnapPreviewPoint().x, 0.4f);
    EXPECT_FLOAT_EQ(top.SnapPreviewPoint().y, 0.1f);
    // The frame does not change before the press.
    TavrinObject* frame = static_cast<TavrinObject*>(FrameOf(mode.Node()->GetObjectRef()));
    EXPECT_EQ(frame->GetWidth(0), 0.0f);
    EXPECT_TRUE(mode.Node()->GetNodeTM(0).IsIdentity());
}

TEST_F(FrameCreation, OtherMessagesChangeNothingAndAnAbortIsAnswered) {
    TavrinObject* frame = NewFrame();
    INode* node = core()->CreateObjectNode(frame);
    // The callback is called directly here, without the create mode, so its return codes and its
    // changes to the matrix can be seen message by message.
    CreateMouseCallBack* cb = frame->GetCreateMouseCallBack();
    ASSERT_NE(cb, nullptr);
    Viewport& top = views.Get(ViewKind::Top);
    Matrix3 mat = TransMatrix(Point3(1, 2, 3));
    EXPECT_EQ(cb->proc(&top, MOUSE_POINT, 0, 0, IPoint2(340, 210), mat), CREATE_CONTINUE);
    const Matrix3 afterPress = mat;
    // A double click (3) and other messages.
    for (int msg : {3, 4, 5, 7, 42}) {
        // The same matrix is passed each time and only compared, never reset, so a change made by
        // one message would also show in the checks after it.
        EXPECT_EQ(cb->proc(&top, msg, 1, 0, IPoint2(440, 10), mat), CREATE_CONTINUE) << msg;
        EXPECT_TRUE(mat == afterPress) << msg;
        EXPECT_EQ(frame->GetWidth(0), 0.0f) << msg;
    }
    // The press kept the rest of the matrix as passed.
    EXPECT_EQ(mat.GetRow(0), Point3(1, 0, 0));
    // A point message with index 5, unlike the press sent above with index 0, must leave the
    // matrix and the sizes as they are.
    EXPECT_EQ(cb->proc(&top, MOUSE_POINT, 5, 0, IPoint2(440, 10), mat), CREATE_CONTINUE);
    // The callback only answers that creation is to stop and leaves the matrix as the press set
    // it; taking the node away is not its work.
    EXPECT_EQ(cb->proc(&top, MOUSE_ABORT, 1, 0, IPoint2(440, 10), mat), CREATE_ABORT);
    EXPECT_TRUE(mat == afterPress);
    EXPECT_EQ(frame->GetLength(0), 0.0f);
    // This node was made by the test and not by the mode, so the test deletes it.
    core()->DeleteNode(node);
}

TEST_F(FrameCreation, OneCallbackServesEachNewFrameInTurn) {
    TavrinObject* a = NewFrame();
    TavrinObject* b = NewFrame();
    CreateMouseCallBack* ca = a->GetCreateMouseCallBack();
    CreateMouseCallBack* cb = b->GetCreateMouseCallBack();
    EXPECT_EQ(ca, cb);
    // The shared callback points at the frame that asked for it last. Asking for b's callback also
    // redirects the pointer got from a, so a frame's callback has to be fetched again before it is
    // used for that frame.
    EXPECT_EQ(static_cast<TavrinCreateCallBack*>(cb)->frame, b);
    // These frames were never given a node, so the test deletes them itself.
    a->DeleteThis();
    b->DeleteThis();
}

}  // namespace
