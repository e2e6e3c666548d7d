/*
 * Checks which clicks and regions count as a hit on a frame. The helpers turn a point in frame or
 * world space into a pixel, and Click and Region pass pixels to HitTest directly. A RecordingView
 * shows the order of the graphics calls inside one hit test. The last test goes through the host's
 * HitNodes, which adds rules of its own, such as needing the whole box inside a window.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "frame_support.h"
#include "hostsdk/scene_view.h"
#include "recording_view.h"

namespace {

constexpr float W = 2, L = 4, H = 1;

// A frame of width 2, length 4 and height 1 in the host's views (100 pixels to a unit), its
// node moved and turned a quarter about z, its object offset along x.
class FrameHit : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        frame = NewFrame();
        frame->SetWidth(0, W);
        frame->SetLength(0, L);
        frame->SetHeight(0, H);
        node = core()->CreateObjectNode(frame);
        node->SetName("frame");
        // A frame point (x, y, z) lands at world (0.25 - y, x - 0.5 + 0.1, z), the 0.1 being the
        // object offset. The edge point (0.3, -2, 0) used below becomes (2.25, -0.1, 0).
        Matrix3 tm(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(0.25f, -0.5f, 0));
        node->SetNodeTM(0, tm);
        node->SetObjOffsetPos(Point3(0.1f, 0, 0));
    }
    // The screen point of a point in the frame's own space.
    IPoint2 Screen(Viewport& view, const Point3& local) {
        IPoint2 s;
        EXPECT_TRUE(view.WorldToScreen(local * node->GetObjectTM(0), s));
        return s;
    }
    static IPoint2 World(Viewport& view, const Point3& world) {
        IPoint2 s;
        EXPECT_TRUE(view.WorldToScreen(world, s));
        return s;
    }
    int Click(Viewport& view, IPoint2 p) {
        return frame->HitTest(0, node, HITTYPE_POINT, 0, 0, &p, &view);
    }
    int Region(Viewport& view, int crossing, IPoint2 a, IPoint2 b) {
        IPoint2 p[2] = {a, b};
        return frame->HitTest(0, node, HITTYPE_BOX, crossing, 0, p, &view);
    }

    TavrinObject* frame = nullptr;
    INode* node = nullptr;
    Viewports views;
};

// The point has to cover the line on the screen, not touch it in space: the posts at y = -2 are
// given with x = 0, halfway between x = -1 and x = 1, because both posts fall on one line in the
// front view.
struct ClickCase {
    const char* what;
    ViewKind kind;
    Point3 onLine;  // a point of the line, in the frame's space
    Point3 across;  // a direction across the line on the screen, in the frame's space
};

class FrameClick : public FrameHit, public testing::WithParamInterface<ClickCase> {};

TEST_P(FrameClick, HitsWithinFourPixelsOfTheLine) {
    const ClickCase& c = GetParam();
    Viewport& view = views.Get(c.kind);
    const IPoint2 on = Screen(view, c.onLine);
    // What counts is the direction of this second point. For the edge y = -L/2 it lies one unit
    // away, 100 pixels to the left, which is reduced to dx = -1 and dy = 0.
    const IPoint2 off = Screen(view, c.onLine + c.across);
    // The pixel step across the line, as whole pixels on one screen axis.
    const int dx = off.x > on.x ? 1 : (off.x < on.x ? -1 : 0);
    const int dy = off.y > on.y ? 1 : (off.y < on.y ? -1 : 0);
    ASSERT_TRUE((dx == 0) != (dy == 0)) << c.what << ": the line is not along a screen axis";
    for (int d = 0; d <= 4; ++d)
        EXPECT_TRUE(Click(view, IPoint2(on.x + d * dx, on.y + d * dy))) << c.what << " at " << d;
    // Distance 5 is left open. The step goes away from the other lines, so at 6 pixels no
    // neighbour can produce a hit by itself.
    EXPECT_FALSE(Click(view, IPoint2(on.x + 6 * dx, on.y + 6 * dy))) << c.what;
}

// In the top view the frame's x runs up the screen, its y to the left. Posts show as lines in
// the front view, where the frame's y runs along the screen's x.
INSTANTIATE_TEST_SUITE_P(
    Lines, FrameClick,
    testing::Values(
        ClickCase{"edge y = -L/2", ViewKind::Top, Point3(0.3f, -L / 2, 0), Point3(0, 1, 0)},
        ClickCase{"edge x = -W/2", ViewKind::Top, Point3(-W / 2, 0.5f, 0), Point3(1, 0, 0)},
        ClickCase{"edge y = +L/2", ViewKind::Top, Point3(-0.5f, L / 2, 0), Point3(0, -1, 0)},
        ClickCase{"X side x = +W/2", ViewKind::Top, Point3(W / 2, -0.7f, 0), Point3(-1, 0, 0)},
        ClickCase{"marker", ViewKind::Top, Point3(0, 0.6f * L, 0), Point3(1, 0, 0)},
        ClickCase{"marker, other side", ViewKind::Top, Point3(0, 0.65f * L, 0), Point3(-1, 0, 0)},
        ClickCase{"posts at y = -L/2", ViewKind::Front, Point3(0, -L / 2, H / 2), Point3(0, 1, 0)},
        ClickCase{"posts at y = +L/2", ViewKind::Front, Point3(0, L / 2, H / 2), Point3(0, -1, 0)},
        ClickCase{"raised edge seen from the front", ViewKind::Front, Point3(0, 0.3f, H),
                  Point3(0, 0, -1)},
        ClickCase{"X-side posts", ViewKind::Left, Point3(W / 2, 0, H / 2), Point3(-1, 0, 0)},
        ClickCase{"posts at x = -W/2", ViewKind::Left, Point3(-W / 2, 0, H / 2), Point3(1, 0, 0)}));

// The points lie at least 50 pixels from the nearest line, except the last, which is 0.1 units or
// 10 pixels past the marker's end and still beyond the 4-pixel reach.
TEST_F(FrameHit, AClickInsideTheRectangleAwayFromTheLinesMisses) {
    Viewport& top = views.Get(ViewKind::Top);
    EXPECT_FALSE(Click(top, Screen(top, Point3(0, 0, 0))));
    EXPECT_FALSE(Click(top, Screen(top, Point3(0.5f, -1, 0))));
    EXPECT_FALSE(Click(top, Screen(top, Point3(0.3f, 1.5f, 0))));
    // Beyond the marker's end.
    EXPECT_FALSE(Click(top, Screen(top, Point3(0, 0.7f * L + 0.1f, 0))));
}

// The frame answers yes to a window even over empty screen, because the host is the one that
// checks whether a window holds the whole object.
TEST_F(FrameHit, AWindowSelectionHitsWheneverAsked) {
    Viewport& top = views.Get(ViewKind::Top);
    EXPECT_TRUE(Region(top, 0, IPoint2(0, 0), IPoint2(5, 5)));
    EXPECT_TRUE(Region(top, 0, IPoint2(0, 0), IPoint2(639, 479)));
    const IPoint2 centre = Screen(top, Point3(0, 0, 0));
    EXPECT_TRUE(
        Region(top, 0, IPoint2(centre.x - 5, centre.y - 5), IPoint2(centre.x + 5, centre.y + 5)));
}

TEST_F(FrameHit, ACrossingSelectionHitsOnlyWhenALineCrossesIt) {
    Viewport& top = views.Get(ViewKind::Top);
    const IPoint2 centre = Screen(top, Point3(0, 0, 0));
    const IPoint2 edge = Screen(top, Point3(0.3f, -L / 2, 0));
    EXPECT_FALSE(Region(top, 1, IPoint2(centre.x - 20, centre.y - 20),
                        IPoint2(centre.x + 20, centre.y + 20)));
    EXPECT_TRUE(
        Region(top, 1, IPoint2(edge.x - 10, edge.y - 10), IPoint2(edge.x + 10, edge.y + 10)));
    EXPECT_FALSE(Region(top, 1, IPoint2(0, 0), IPoint2(5, 5)));
    IPoint2 circle[2] = {edge, IPoint2(edge.x + 3, edge.y)};
    EXPECT_TRUE(frame->HitTest(0, node, HITTYPE_CIRCLE, 1, 0, circle, &top));
}

TEST_F(FrameHit, TheRenderLimitsAfterAHitTestAreTheLimitsBefore) {
    Viewport& top = views.Get(ViewKind::Top);
    GraphicsWindow* gw = top.getGW();
    const IPoint2 edge = Screen(top, Point3(0.3f, -L / 2, 0));
    // One of the starting values already contains GW_PICK, so merely clearing that bit afterwards
    // would not restore it; the old value has to be saved and set back. The three calls cover a
    // hit, a window and a crossing miss.
    for (DWORD before :
         {GW_WIREFRAME | GW_ILLUM, GW_WIREFRAME | DWORD{0x40}, GW_PICK | GW_ILLUM, DWORD{0}}) {
        gw->setRndLimits(before);
        Click(top, edge);
        EXPECT_EQ(gw->getRndLimits(), before);
        Region(top, 0, IPoint2(0, 0), IPoint2(5, 5));
        EXPECT_EQ(gw->getRndLimits(), before);
        Region(top, 1, IPoint2(0, 0), IPoint2(5, 5));
        EXPECT_EQ(gw->getRndLimits(), before);
    }
}

TEST_F(FrameHit, TheHitTestPicksWithoutLightAndTheRegionOfItsCall) {
    RecordingView view;
    // These bits add up to 0x43. The hit test drops the lighting bit 0x2, adds the pick bit 0x1000
    // and keeps the rest, which gives 0x1041, and puts 0x43 back at the end.
    view.gw.limits = GW_WIREFRAME | GW_ILLUM | 0x40;
    view.gw.hitAnswer = TRUE;
    IPoint2 p(10, 20);
    EXPECT_TRUE(frame->HitTest(0, node, HITTYPE_POINT, 0, 0, &p, &view));
    const std::vector<GWCall>& calls = view.gw.calls;
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0].Describe(), "setRndLimits 0x1041");
    EXPECT_EQ(calls[1].Describe(), "setHitRegion type 1 crossing 0 epsilon 4");
    EXPECT_EQ(calls[1].region.pt.x, 10);
    EXPECT_EQ(calls[1].region.pt.y, 20);
    // The hit code is cleared before drawing and read after it; otherwise a hit left from an
    // earlier test would count for this one.
    EXPECT_EQ(calls[2].kind, GWCall::ClearHit);
    EXPECT_EQ(calls[3].kind, GWCall::Transform);
    EXPECT_TRUE(calls[3].tm == node->GetObjectTM(0));
    EXPECT_EQ(view.gw.Only(GWCall::Polyline).size(), 9u);
    EXPECT_EQ(calls[calls.size() - 2].kind, GWCall::CheckHit);
    EXPECT_EQ(calls.back().Describe(), "setRndLimits 0x43");
    // A window is a hit without asking the hit code.
    view.gw.calls.clear();
    view.gw.hitAnswer = FALSE;
    IPoint2 box[2] = {IPoint2(0, 0), IPoint2(1, 1)};
    EXPECT_TRUE(frame->HitTest(0, node, HITTYPE_BOX, 0, 0, box, &view));
    EXPECT_TRUE(view.gw.Only(GWCall::CheckHit).empty());
    EXPECT_FALSE(frame->HitTest(0, node, HITTYPE_BOX, 1, 0, box, &view));
}

// The host's picks with a frame: nearest first, and a window only around its whole box.
TEST_F(FrameHit, TheHostPicksTheFrameByClickWindowAndCrossing) {
    Viewport& top = views.Get(ViewKind::Top);
    auto pick = [&](int type, int crossing, IPoint2 a, IPoint2 b) {
        IPoint2 p[2] = {a, b};
        Tab<ViewHit> hits;
        HitNodes(top, 0, type, crossing, p, hits);
        return hits.Count() == 1 && hits[0].node == node;
    };
    const IPoint2 edge = Screen(top, Point3(0.3f, -L / 2, 0));
    // In the top view this edge runs up the screen, so 3 pixels down is still on the line.
    EXPECT_TRUE(pick(HITTYPE_POINT, 0, IPoint2(edge.x, edge.y + 3), IPoint2()));
    EXPECT_FALSE(pick(HITTYPE_POINT, 0, Screen(top, Point3(0, 0, 0)), IPoint2()));
    // The frame spans x 0.25 - 2.8 to 0.25 + 2.8 and y -0.5 + 0.1 - 1 to -0.5 + 0.1 + 1.
    const IPoint2 lo = World(top, Point3(-2.6f, -1.45f, 0));
    const IPoint2 hi = World(top, Point3(3.1f, 0.65f, 0));
    EXPECT_TRUE(pick(HITTYPE_BOX, 0, lo, hi));
    const IPoint2 part = World(top, Point3(1.0f, 0.65f, 0));
    EXPECT_FALSE(pick(HITTYPE_BOX, 0, lo, part));
    EXPECT_TRUE(pick(HITTYPE_BOX, 1, lo, part));
    node->SetFrozen(TRUE);
    EXPECT_FALSE(pick(HITTYPE_BOX, 1, lo, part));
}

}  // namespace
