/*
 * Checks the plane each view builds on, and the way between screen pixels, plane coordinates and
 * world points. The plane's matrix has the axes as rows and the origin as translation, so a point
 * from GetPointOnCP times that matrix is a world point, which WorldToScreen must bring back to the
 * pixel it came from. The flat views are checked against a table of axes, the perspective view
 * also with points it cannot see, and all four views again with the grid raised and snapping on.
 */
#include "view_support.h"

namespace {

void ExpectNear(const Point3& a, const Point3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The last point follows from the axes: at 100 pixels to a unit it is x * 1 + y * 0.5. For the
// left view that is (0, -1, 0) + (0, 0, 0.5) = (0, -1, 0.5).
struct PlaneCase {
    ViewKind kind;
    const char* name;
    Point3 x, y, z;          // the plane's axes in world coordinates
    Point3 rightAndUpWorld;  // the world point 100 pixels right of and 50 above the middle
};

class ConstructionPlane : public testing::TestWithParam<PlaneCase> {};

TEST_P(ConstructionPlane, IsTheViewsPlaneSeenStraightOn) {
    const PlaneCase& c = GetParam();
    Viewports views;
    Viewport& view = views.Get(c.kind);
    EXPECT_STREQ(view.Name(), c.name);
    // Finding by name must give the same object as getting by kind, not an equal one.
    EXPECT_EQ(views.Find(c.name), &view);
    Matrix3 plane;
    view.GetConstructionTM(plane);
    ExpectNear(plane.GetRow(0), c.x);
    ExpectNear(plane.GetRow(1), c.y);
    ExpectNear(plane.GetRow(2), c.z);
    ExpectNear(plane.GetTrans(), Point3(0, 0, 0));
    // Right-handed, with its z towards the viewer.
    ExpectNear(CrossProd(plane.GetRow(0), plane.GetRow(1)), plane.GetRow(2));
    EXPECT_FALSE(view.IsPerspView());

    // Screen y grows downwards, so 50 pixels above the middle is row 240 - 50 = 190.
    const IPoint2 middle(320, 240), rightUp(420, 190);
    ExpectNear(view.GetPointOnCP(middle), Point3(0, 0, 0));
    const Point3 onPlane = view.GetPointOnCP(rightUp);
    // Plane coordinates are the same for the three views; only the multiplication by the plane's
    // matrix tells them apart in the world.
    ExpectNear(onPlane, Point3(1, 0.5f, 0));
    ExpectNear(onPlane * plane, c.rightAndUpWorld);
    const IPoint2 back = ScreenOf(view, c.rightAndUpWorld);
    EXPECT_EQ(back.x, rightUp.x);
    EXPECT_EQ(back.y, rightUp.y);
}

INSTANTIATE_TEST_SUITE_P(
    OrthographicViews, ConstructionPlane,
    testing::Values(PlaneCase{ViewKind::Top, "top", Point3(1, 0, 0), Point3(0, 1, 0),
                              Point3(0, 0, 1), Point3(1, 0.5f, 0)},
                    PlaneCase{ViewKind::Front, "front", Point3(1, 0, 0), Point3(0, 0, 1),
                              Point3(0, -1, 0), Point3(1, 0, 0.5f)},
                    PlaneCase{ViewKind::Left, "left", Point3(0, -1, 0), Point3(0, 0, 1),
                              Point3(-1, 0, 0), Point3(0, -1, 0.5f)}));

TEST(PerspectiveView, BuildsOnTheWorldXYPlane) {
    Viewports views;
    Viewport& view = views.Get(ViewKind::Perspective);
    EXPECT_STREQ(view.Name(), "persp");
    EXPECT_TRUE(view.IsPerspView());
    Matrix3 plane;
    view.GetConstructionTM(plane);
    // With an identity plane, plane coordinates are world coordinates, so the points below go to
    // WorldToScreen without a multiplication.
    EXPECT_TRUE(plane.IsIdentity());
    // Points of the plane under the cursor lie on it and show where the cursor is.
    for (const IPoint2& s :
         {IPoint2(320, 240), IPoint2(10, 470), IPoint2(630, 300), IPoint2(200, 100)}) {
        const Point3 p = view.GetPointOnCP(s);
        EXPECT_EQ(p.z, 0.0f);
        IPoint2 back;
        ASSERT_TRUE(view.WorldToScreen(p, back));
        // Pixels are whole numbers, so the way there and back may differ by one.
        EXPECT_NEAR(back.x, s.x, 1);
        EXPECT_NEAR(back.y, s.y, 1);
    }
}

TEST(PerspectiveView, AboveTheHorizonStillGivesAPointOfThePlane) {
    Viewports views;
    Viewport& view = views.Get(ViewKind::Perspective);
    // Level with the plane's height of 1: the upper half of the screen never meets it.
    view.SetCamera(ViewCamera::Perspective(Point3(0, -10, 1), Point3(0, 0, 1), 0.8f, 640, 480));
    // Row 10 is far above the middle row 240, so the ray through it climbs away from the plane.
    // The answer must still be finite and have a z of exactly 0.
    const Point3 p = view.GetPointOnCP(IPoint2(320, 10));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_EQ(p.z, 0.0f);
}

TEST(PerspectiveView, DoesNotSeeWhatIsBehindIt) {
    Viewports views;
    Viewport& view = views.Get(ViewKind::Perspective);
    view.SetCamera(ViewCamera::Perspective(Point3(0, -10, 1), Point3(0, 0, 1), 0.8f, 640, 480));
    IPoint2 s;
    // The camera's target projects to the middle of the 640 by 480 window.
    EXPECT_TRUE(view.WorldToScreen(Point3(0, 0, 1), s));
    EXPECT_EQ(s.x, 320);
    EXPECT_EQ(s.y, 240);
    EXPECT_FALSE(view.WorldToScreen(Point3(0, -20, 1), s));
    // The camera's own position has no depth to divide by, so it counts as not seen, like the
    // point behind it.
    EXPECT_FALSE(view.WorldToScreen(Point3(0, -10, 1), s));
}

// The home grid raised: every view's plane moves along its own z, and the points of the plane
// under the cursor, snapped or not, lie on it where the cursor shows them.
class RaisedPlane : public testing::TestWithParam<ViewKind> {};

TEST_P(RaisedPlane, TakesThePointsUnderTheCursorOnTheRaisedPlane) {
    Viewports views;
    // The elevation is set on the set of views before the view is fetched, and the view must
    // report it.
    views.SetElevation(2.5f);
    Viewport& view = views.Get(GetParam());
    EXPECT_EQ(view.Elevation(), 2.5f);
    Matrix3 plane;
    view.GetConstructionTM(plane);
    // The shift is along the plane's own z, not the world's: the front plane, whose z is (0, -1,
    // 0), moves to (0, -2.5, 0).
    ExpectNear(plane.GetTrans(), plane.GetRow(2) * 2.5f);
    view.Grid().snap = true;
    view.Grid().spacing = 0.5f;
    for (const IPoint2& s : {IPoint2(320, 240), IPoint2(420, 190), IPoint2(250, 400)}) {
        const Point3 world = view.GetPointOnCP(s) * plane;
        // The dot product with the unit normal is the distance from the plane. It is zero for a
        // point on it, wherever the point lies.
        EXPECT_NEAR(DotProd(world - plane.GetTrans(), plane.GetRow(2)), 0.0f, 1e-4f);
        IPoint2 back;
        ASSERT_TRUE(view.WorldToScreen(world, back));
        EXPECT_NEAR(back.x, s.x, 1);
        EXPECT_NEAR(back.y, s.y, 1);
        IPoint2 snapped;
        const Point3 p = view.SnapPoint(s, snapped);
        EXPECT_EQ(p.z, 0.0f) << "in the plane's own coordinates";
        // Multiples of 0.5 are exact in a float, so the remainder can be compared with 0 without a
        // tolerance.
        EXPECT_EQ(std::fmod(p.x, 0.5f), 0.0f);
        ASSERT_TRUE(view.WorldToScreen(p * plane, back));
        // The snapped pixel must be exactly where the snapped point projects, unlike the free
        // point above, which may be one pixel off.
        EXPECT_EQ(back.x, snapped.x);
        EXPECT_EQ(back.y, snapped.y);
    }
    // The view fetched earlier must follow the change, so its plane goes back through the world
    // origin.
    views.SetElevation(0);
    view.GetConstructionTM(plane);
    ExpectNear(plane.GetTrans(), Point3(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(EveryView, RaisedPlane,
                         testing::Values(ViewKind::Top, ViewKind::Front, ViewKind::Left,
                                         ViewKind::Perspective));

}  // namespace
