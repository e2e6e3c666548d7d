/*
 * Checks how a viewport moves a screen point onto the grid, both in the plane point it returns and
 * in the screen point it writes back. With snap off the two must equal the free point and the
 * input exactly; with a half-unit grid set on the Viewports object they must land on the nearest
 * grid point. The preview test covers the state a viewport keeps for marking that point.
 */
#include "view_support.h"

namespace {

TEST(Snap, IsOffInEveryViewUntilTurnedOn) {
    Viewports views;
    for (ViewKind k : {ViewKind::Top, ViewKind::Front, ViewKind::Left, ViewKind::Perspective}) {
        Viewport& view = views.Get(k);
        EXPECT_FALSE(view.Grid().snap) << view.Name();
        const IPoint2 in(357, 228);
        IPoint2 out;
        const Point3 p = view.SnapPoint(in, out);
        const Point3 free = view.GetPointOnCP(in);
        EXPECT_EQ(p.x, free.x) << view.Name();
        EXPECT_EQ(p.y, free.y) << view.Name();
        EXPECT_EQ(out.x, in.x) << view.Name();
        EXPECT_EQ(out.y, in.y) << view.Name();
    }
}

// One input pixel and where it must land. In the top view (357, 228) is (0.37, 0.12) in the plane,
// which rounds to (0.5, 0) and shows at pixel (370, 240).
struct SnapCase {
    ViewKind kind;
    IPoint2 in;
    Point3 snapped;  // in plane coordinates
    IPoint2 out;
};

class GridSnap : public testing::TestWithParam<SnapCase> {};

TEST_P(GridSnap, MovesThePointToTheNearestGridPoint) {
    const SnapCase& c = GetParam();
    Viewports views;
    views.SetGrid(ViewGrid{0.5f, true});
    Viewport& view = views.Get(c.kind);
    // The caller's point is both what goes in and what comes out, as a creation passes it.
    IPoint2 m = c.in;
    const Point3 p = view.SnapPoint(m, m);
    EXPECT_FLOAT_EQ(p.x, c.snapped.x);
    EXPECT_FLOAT_EQ(p.y, c.snapped.y);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(m.x, c.out.x);
    EXPECT_EQ(m.y, c.out.y);
}

// At 100 pixels to a unit the half-unit grid points lie 50 pixels apart.
INSTANTIATE_TEST_SUITE_P(
    Views, GridSnap,
    testing::Values(
        SnapCase{ViewKind::Top, IPoint2(357, 228), Point3(0.5f, 0, 0), IPoint2(370, 240)},
        SnapCase{ViewKind::Top, IPoint2(180, 420), Point3(-1.5f, -2, 0), IPoint2(170, 440)},
        SnapCase{ViewKind::Front, IPoint2(357, 228), Point3(0.5f, 0, 0), IPoint2(370, 240)},
        SnapCase{ViewKind::Left, IPoint2(290, 160), Point3(-0.5f, 1, 0), IPoint2(270, 140)}));

TEST(Snap, PreviewMarksWhereThePointWouldSnap) {
    Viewports views;
    views.SetGrid(ViewGrid{0.5f, true});
    Viewport& view = views.Get(ViewKind::Top);
    EXPECT_FALSE(view.SnapPreviewShown());
    IPoint2 m(357, 228);
    view.SnapPreview(m, m);
    EXPECT_TRUE(view.SnapPreviewShown());
    EXPECT_FLOAT_EQ(view.SnapPreviewPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(view.SnapPreviewPoint().y, 0.0f);
    // The preview also writes the snapped pixel back through its second argument, here the same
    // variable as the first.
    EXPECT_EQ(m.x, 370);
    EXPECT_EQ(m.y, 240);
}

}  // namespace
