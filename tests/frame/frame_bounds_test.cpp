#include <gtest/gtest.h>

#include "frame_support.h"
#include "recording_view.h"

namespace {

void ExpectBox(const Box3& got, const Point3& lo, const Point3& hi, const char* what) {
    const float tolerance = 1e-5f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got.pmin[i], lo[i], tolerance) << what << " min " << i;
        EXPECT_NEAR(got.pmax[i], hi[i], tolerance) << what << " max " << i;
    }
}

struct BoundsCase {
    const char* what;
    float w, l, h;
    Matrix3 tm;
    Point3 worldMin, worldMax;
};

class FrameBounds : public SceneTest, public testing::WithParamInterface<BoundsCase> {};

TEST_P(FrameBounds, LocalBoxIsTwiceTheRectangleAndWorldBoxReachesTheMarker) {
    const BoundsCase& c = GetParam();
    TavrinObject* frame = NewFrame();
    frame->SetWidth(0, c.w);
    frame->SetLength(0, c.l);
    frame->SetHeight(0, c.h);
    INode* node = core()->CreateObjectNode(frame);
    Matrix3 tm = c.tm;
    node->SetNodeTM(0, tm);
    RecordingView view;
    // Whatever the boxes held before is overwritten.
    Box3 local(Point3(-100, -100, -100), Point3(100, 100, 100)), world = local;
    frame->GetLocalBoundBox(0, node, &view, local);
    frame->GetWorldBoundBox(0, node, &view, world);
    ExpectBox(local, Point3(-c.w, -c.l, -c.h), Point3(c.w, c.l, c.h), c.what);
    ExpectBox(world, c.worldMin, c.worldMax, c.what);
    EXPECT_TRUE(view.gw.calls.empty()) << "measuring draws nothing";
}

// The frame is 2 wide, 4 long, 1 high unless it is of size 0. Its world box runs 0.7 x 4 = 2.8
// along its y on both sides and up to its height.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameBounds,
    testing::Values(
        BoundsCase{"at the origin", 2, 4, 1, Matrix3(), Point3(-1, -2.8f, 0), Point3(1, 2.8f, 1)},
        BoundsCase{"moved", 2, 4, 1, TransMatrix(Point3(10, 20, 30)), Point3(9, 17.2f, 30),
                   Point3(11, 22.8f, 31)},
        // Turned a quarter about z: its x along world y, its y along world -x.
        BoundsCase{"turned about z and moved", 2, 4, 1,
                   Matrix3(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(10, 20, 30)),
                   Point3(7.2f, 19, 30), Point3(12.8f, 21, 31)},
        // Stood up: its y along world z, its z along world -y.
        BoundsCase{"stood up and moved", 2, 4, 1,
                   Matrix3(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(0, 5, 0)),
                   Point3(-1, 4, -2.8f), Point3(1, 5, 2.8f)},
        // Size 0: the local box is the origin, the world box the origin's world position.
        BoundsCase{"size 0", 0, 0, 0,
                   Matrix3(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(3, 4, 5)),
                   Point3(3, 4, 5), Point3(3, 4, 5)},
        // With no length the box still holds the origin and the raised level.
        BoundsCase{"no length", 2, 0, 1, TransMatrix(Point3(1, 1, 1)), Point3(0, 1, 1),
                   Point3(2, 1, 2)}));

TEST(FrameBoundsOffset, TheWorldBoxFollowsTheObjectTransform) {
    automation::ProjectPlugins();
    ResetScene();
    TavrinObject* frame = NewFrame();
    frame->SetWidth(0, 2);
    frame->SetLength(0, 4);
    INode* node = GetCOREInterface()->CreateObjectNode(frame);
    node->SetObjOffsetPos(Point3(0, 0, 3));
    RecordingView view;
    Box3 world;
    frame->GetWorldBoundBox(0, node, &view, world);
    ExpectBox(world, Point3(-1, -2.8f, 3), Point3(1, 2.8f, 3), "offset");
    ResetScene();
}

TEST(FrameBoundsTime, SizesAreReadAtTheTimeAsked) {
    automation::ProjectPlugins();
    ResetScene();
    TavrinObject* frame = NewFrame();
    INode* node = GetCOREInterface()->CreateObjectNode(frame);
    GetCOREInterface()->SetAnimateMode(TRUE);
    frame->SetWidth(100, 4);
    frame->SetLength(100, 2);
    frame->SetHeight(100, 2);
    GetCOREInterface()->SetAnimateMode(FALSE);
    RecordingView view;
    Box3 local;
    frame->GetLocalBoundBox(50, node, &view, local);
    ExpectBox(local, Point3(-2, -1, -1), Point3(2, 1, 1), "at 50");
    ResetScene();
}

}  // namespace
