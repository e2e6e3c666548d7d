/*
 * Checks how MakeHitRegion turns mouse points into a region, and how a window in pick mode tests a
 * line against it. The picking tests follow one order: set GW_PICK, give the window the region,
 * clear the hit code, draw, then ask for the hit. The region must live until the drawing is done,
 * as the window is given its address. A window region asks for the whole line inside, a crossing
 * region for any part of it, and a line behind a perspective camera meets neither.
 */
#include "tests/support/case_name.h"
#include "view_support.h"

namespace {

TEST(MakeHitRegion, PointRegionAroundThePoint) {
    HitRegion r;
    IPoint2 p(12, 34);
    MakeHitRegion(r, HITTYPE_POINT, 0, 4, &p);
    EXPECT_EQ(r.type, POINT_RGN);
    EXPECT_EQ(r.pt.x, 12);
    EXPECT_EQ(r.pt.y, 34);
    EXPECT_EQ(r.epsilon, 4);
    EXPECT_EQ(r.crossing, 0);
}

// The corners come as top right and bottom left, so the minimum takes its x from the second point
// and its y from the first: (20, 10) to (50, 40).
TEST(MakeHitRegion, RectangleFromCornersGivenEitherWay) {
    HitRegion r;
    IPoint2 p[2] = {IPoint2(50, 10), IPoint2(20, 40)};
    MakeHitRegion(r, HITTYPE_BOX, 1, 4, p);
    EXPECT_EQ(r.type, RECT_RGN);
    EXPECT_EQ(r.crossing, 1);
    EXPECT_EQ(r.rectMin.x, 20);
    EXPECT_EQ(r.rectMin.y, 10);
    EXPECT_EQ(r.rectMax.x, 50);
    EXPECT_EQ(r.rectMax.y, 40);
}

// The rim point is 3 across and 4 down from the centre, so the radius is the root of 9 + 16, which
// is 5.
TEST(MakeHitRegion, CircleFromItsCentreAndAPointOnItsRim) {
    HitRegion r;
    IPoint2 p[2] = {IPoint2(100, 100), IPoint2(103, 104)};
    MakeHitRegion(r, HITTYPE_CIRCLE, 0, 4, p);
    EXPECT_EQ(r.type, CIRCLE_RGN);
    EXPECT_EQ(r.center.x, 100);
    EXPECT_EQ(r.center.y, 100);
    EXPECT_EQ(r.radius, 5);
}

// One pick of the segment from world (-1, 0, 0) to (1, 0, 0) in the top view: on the screen
// from (220, 240) to (420, 240).
struct PickCase {
    // For a point region only p0 counts, and p1 is left empty. The distance is in pixels and is
    // expected to be 0 on a miss as well.
    const char* what;
    int type;
    int crossing;
    IPoint2 p0, p1;
    bool hit;
    DWORD distance;
};

class PickMode : public testing::TestWithParam<PickCase> {};

TEST_P(PickMode, TestsTheSegmentAgainstTheRegion) {
    const PickCase& c = GetParam();
    Viewports views;
    BitmapGraphicsWindow& gw = views.Get(ViewKind::Top).Window();
    gw.setRndLimits(gw.getRndLimits() | GW_PICK);
    HitRegion region;
    // Both points are passed for every type; a point region reads just the first.
    IPoint2 p[2] = {c.p0, c.p1};
    MakeHitRegion(region, c.type, c.crossing, 4, p);
    gw.setHitRegion(&region);
    gw.clearHitCode();
    Point3 segment[2] = {Point3(-1, 0, 0), Point3(1, 0, 0)};
    gw.polyline(2, segment, nullptr, FALSE, nullptr);
    EXPECT_EQ(gw.checkHitCode() != FALSE, c.hit) << c.what;
    EXPECT_EQ(gw.getHitDistance(), c.distance) << c.what;
    // Clearing must take back a hit, or the next object tested would seem hit too.
    gw.clearHitCode();
    EXPECT_FALSE(gw.checkHitCode()) << c.what << ": the hit code was not cleared";
}

// The cases sit on both sides of each limit. Point regions have an epsilon of 4, so 4 pixels off
// is a hit and 5 a miss, and past the end the distance runs from the end at (420, 240). The circle
// centred 10 pixels below the line touches it with radius 10 but not with 9. The segment's ends
// are 100 pixels from its middle, so a window circle there holds it with radius 101 but not with
// 99. The window from x = 300 misses the end at 220.
INSTANTIATE_TEST_SUITE_P(
    Regions, PickMode,
    testing::Values(
        PickCase{"point on the line", HITTYPE_POINT, 0, IPoint2(320, 240), {}, true, 0},
        PickCase{"point 3 pixels off", HITTYPE_POINT, 0, IPoint2(320, 243), {}, true, 3},
        PickCase{"point 4 pixels off", HITTYPE_POINT, 0, IPoint2(300, 236), {}, true, 4},
        PickCase{"point 5 pixels off", HITTYPE_POINT, 0, IPoint2(320, 245), {}, false, 0},
        PickCase{"point past the end", HITTYPE_POINT, 0, IPoint2(423, 240), {}, true, 3},
        PickCase{"point further past the end", HITTYPE_POINT, 0, IPoint2(425, 240), {}, false, 0},
        PickCase{"crossing rectangle across the middle", HITTYPE_BOX, 1, IPoint2(300, 200),
                 IPoint2(340, 280), true, 0},
        PickCase{"crossing rectangle below", HITTYPE_BOX, 1, IPoint2(300, 250), IPoint2(340, 280),
                 false, 0},
        PickCase{"window around it all", HITTYPE_BOX, 0, IPoint2(200, 230), IPoint2(440, 250), true,
                 0},
        PickCase{"window around a part", HITTYPE_BOX, 0, IPoint2(300, 230), IPoint2(440, 250),
                 false, 0},
        PickCase{"crossing circle touching it", HITTYPE_CIRCLE, 1, IPoint2(320, 250),
                 IPoint2(320, 260), true, 0},
        PickCase{"crossing circle short of it", HITTYPE_CIRCLE, 1, IPoint2(320, 250),
                 IPoint2(320, 259), false, 0},
        PickCase{"window circle around it", HITTYPE_CIRCLE, 0, IPoint2(320, 240), IPoint2(320, 341),
                 true, 0},
        PickCase{"window circle around its middle", HITTYPE_CIRCLE, 0, IPoint2(320, 240),
                 IPoint2(320, 339), false, 0}));

// "Everything tested was inside" would be true of nothing at all, so a window region must also see
// something before it reports a hit.
TEST(PickMode, AWindowWithNothingTestedIsNoHit) {
    Viewports views;
    BitmapGraphicsWindow& gw = views.Get(ViewKind::Top).Window();
    HitRegion region;
    IPoint2 p[2] = {IPoint2(0, 0), IPoint2(639, 479)};
    MakeHitRegion(region, HITTYPE_BOX, 0, 4, p);
    gw.setHitRegion(&region);
    gw.clearHitCode();
    EXPECT_FALSE(gw.checkHitCode());
}

struct CrossingCase {
    const char* name;
    int crossing;
};

const CrossingCase kCrossings[] = {{"window", 0}, {"crossing", 1}};

class PickModeBehindTheCamera : public testing::TestWithParam<CrossingCase> {};

// The segment is at y = -20, 10 units behind the camera. Projected with its negative depth it
// would land mirrored within the screen, which the region covers completely. It must therefore be
// rejected by depth before the region is looked at, for a window as for a crossing region.
TEST_P(PickModeBehindTheCamera, WhatLiesBehindAPerspectiveCameraIsNeitherHitNorInsideAWindow) {
    Viewports views;
    Viewport& view = views.Get(ViewKind::Perspective);
    view.SetCamera(ViewCamera::Perspective(Point3(0, -10, 1), Point3(0, 0, 1), 0.8f, 640, 480));
    BitmapGraphicsWindow& gw = view.Window();
    gw.setRndLimits(gw.getRndLimits() | GW_PICK);
    Point3 behind[2] = {Point3(-1, -20, 1), Point3(1, -20, 1)};
    HitRegion region;
    IPoint2 p[2] = {IPoint2(0, 0), IPoint2(639, 479)};
    MakeHitRegion(region, HITTYPE_BOX, GetParam().crossing, 4, p);
    gw.setHitRegion(&region);
    gw.clearHitCode();
    gw.polyline(2, behind, nullptr, FALSE, nullptr);
    EXPECT_FALSE(gw.checkHitCode());
}

INSTANTIATE_TEST_SUITE_P(Regions, PickModeBehindTheCamera, testing::ValuesIn(kCrossings),
                         ByCaseName());

}  // namespace
