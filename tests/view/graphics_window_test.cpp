/*
 * Draws into a view's bitmap window and reads the pixels back. TopWindow gives the flat view with
 * a known scale, so the tests can name the exact pixels a line covers; PerspectiveWindow adds a
 * second window with a fixed camera for lines that pass behind the viewer. The tests cover
 * transforms, colours and edge states, clipping, depth, and pick mode, in which a line is tested
 * against a hit region and leaves the bitmap alone.
 */
#include <limits>

#include "view_support.h"

namespace {

constexpr DWORD kBlack = 0;
// Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
constexpr DWORD kRed = 0x00FF0000;

// The top view's window, cleared to black, drawing in red: 100 pixels to a world unit, the
// world origin at (320, 240), y up the screen.
class TopWindow : public testing::Test {
protected:
    void SetUp() override {
        gw.Clear(Point3(0, 0, 0));
        gw.setColor(LINE_COLOR, 1, 0, 0);
    }
    void Line(Point3 a, Point3 b) {
        Point3 pts[2] = {a, b};
        gw.polyline(2, pts, nullptr, FALSE, nullptr);
    }
    int Count(DWORD colour) {
        int n = 0;
        for (int i = 0; i < gw.Width() * gw.Height(); ++i) n += gw.Pixels()[i] == colour;
        return n;
    }

    // The order of these members matters: the view comes from the set, and the window from the
    // view, so each must be built before the next.
    Viewports views;
    Viewport& view = views.Get(ViewKind::Top);
    BitmapGraphicsWindow& gw = view.Window();
};

TEST_F(TopWindow, DrawsALineThroughTheCameraInTheLineColour) {
    Line(Point3(-1, 0, 0), Point3(1, 0, 0));
    // World x from -1 to 1 is 320 - 100 to 320 + 100. Both ends are drawn, which makes 201 pixels.
    for (int x = 220; x <= 420; ++x) ASSERT_EQ(gw.Pixel(x, 240), kRed) << x;
    EXPECT_EQ(gw.Pixel(219, 240), kBlack);
    EXPECT_EQ(gw.Pixel(421, 240), kBlack);
    EXPECT_EQ(Count(kRed), 201);
}

TEST_F(TopWindow, TheTransformPlacesWhatIsDrawn) {
    // One unit up is 100 pixels, so the line moves from row 240 to row 140.
    gw.setTransform(TransMatrix(Point3(0, 1, 0)));
    Line(Point3(-1, 0, 0), Point3(1, 0, 0));
    EXPECT_EQ(gw.Pixel(320, 140), kRed);
    EXPECT_EQ(gw.Pixel(320, 240), kBlack);
}

TEST_F(TopWindow, AClosedPolylineDrawsItsLastSegmentBack) {
    Point3 triangle[3] = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)};
    gw.polyline(3, triangle, nullptr, FALSE, nullptr);
    // Halfway along the side from the third point back to the first, which only a closed polyline
    // draws.
    EXPECT_EQ(gw.Pixel(320, 190), kBlack);
    gw.polyline(3, triangle, nullptr, TRUE, nullptr);
    EXPECT_EQ(gw.Pixel(320, 190), kRed);
}

TEST_F(TopWindow, VertexColoursAndEdgeStatesTakeEffectPerSegment) {
    Point3 pts[3] = {Point3(-1, 0, 0), Point3(0, 0, 0), Point3(0, 1, 0)};
    // A segment takes the colour of the vertex it starts from: green for the first, blue for the
    // second. The last vertex starts none, so its white is not used.
    Point3 colours[3] = {Point3(0, 1, 0), Point3(0, 0, 1), Point3(1, 1, 1)};
    gw.polyline(3, pts, colours, FALSE, nullptr);
    EXPECT_EQ(gw.Pixel(270, 240), 0x0000FF00u);
    EXPECT_EQ(gw.Pixel(320, 190), 0x000000FFu);
    gw.Clear(Point3(0, 0, 0));
    // One state per segment: the first is skipped and the second drawn.
    int edges[2] = {GW_EDGE_SKIP, GW_EDGE_VIS};
    gw.polyline(3, pts, nullptr, FALSE, edges);
    EXPECT_EQ(gw.Pixel(270, 240), kBlack);
    EXPECT_EQ(gw.Pixel(320, 190), kRed);
}

TEST_F(TopWindow, LinesFarOutsideTheViewAreClippedToIt) {
    // At 100 pixels to a unit these ends lie far beyond the range of an int, so the line must be
    // cut before its ends become pixels. What remains is one full row of 640.
    Line(Point3(-1e30f, 0, 0), Point3(1e30f, 0, 0));
    EXPECT_EQ(gw.Pixel(0, 240), kRed);
    EXPECT_EQ(gw.Pixel(639, 240), kRed);
    EXPECT_EQ(Count(kRed), 640);
    // Wholly outside, at x = 320 + 1000 and beyond, so the count must not change.
    Line(Point3(10, 10, 0), Point3(20, 10, 0));
    EXPECT_EQ(Count(kRed), 640);
}

TEST_F(TopWindow, PointsThatAreNoNumbersDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Line(Point3(nan, 0, 0), Point3(1, 0, 0));
    Line(Point3(0, inf, 0), Point3(1, 0, 0));
    EXPECT_EQ(Count(kRed), 0);
}

TEST_F(TopWindow, PickModeTestsInsteadOfDrawing) {
    // The flag is added to the limits already set, so that the others stay as they are.
    gw.setRndLimits(gw.getRndLimits() | GW_PICK);
    HitRegion region;
    IPoint2 p(320, 240);
    MakeHitRegion(region, HITTYPE_POINT, 0, 4, &p);
    gw.setHitRegion(&region);
    gw.clearHitCode();
    Line(Point3(-1, 0, 0), Point3(1, 0, 0));
    EXPECT_TRUE(gw.checkHitCode());
    EXPECT_EQ(Count(kRed), 0);
}

// Both triangles cover pixel (320, 250), the near one at z = 1 and the far one at z = 0, with the
// top view looking down. Drawing them in both orders shows that depth decides, not the order. The
// clear between the rounds must also forget the depths, and pixel (100, 250) lies outside both.
TEST_F(TopWindow, TheNearerSurfaceShowsWhicheverIsDrawnFirst) {
    // Map coordinates in a light square for the near triangle, a dark one for the far.
    const Point3 nearUVW[3] = {Point3(0.05f, 0.05f, 0), Point3(0.06f, 0.05f, 0),
                               Point3(0.05f, 0.06f, 0)};
    const Point3 farUVW[3] = {Point3(0.2f, 0.05f, 0), Point3(0.21f, 0.05f, 0),
                              Point3(0.2f, 0.06f, 0)};
    const Point3 nearXYZ[3] = {Point3(-1, -1, 1), Point3(1, -1, 1), Point3(0, 1, 1)};
    const Point3 farXYZ[3] = {Point3(-1, -1, 0), Point3(1, -1, 0), Point3(0, 1, 0)};
    auto green = [&] { return (gw.Pixel(320, 250) >> 8) & 0xFF; };
    gw.CheckerTriangle(nearXYZ, nearUVW);
    gw.CheckerTriangle(farXYZ, farUVW);
    EXPECT_GT(green(), 200u);
    gw.Clear(Point3(0, 0, 0));
    gw.CheckerTriangle(farXYZ, farUVW);
    EXPECT_LT(green(), 100u);
    gw.CheckerTriangle(nearXYZ, nearUVW);
    EXPECT_GT(green(), 200u);
    EXPECT_EQ(gw.Pixel(100, 250), kBlack);
}

// The perspective view's camera at (0, -10, 1) looking along +y.
class PerspectiveWindow : public TopWindow {
protected:
    void SetUp() override {
        // The base's set-up still prepares the top window; the perspective window is cleared and
        // coloured separately.
        TopWindow::SetUp();
        persp.SetCamera(
            ViewCamera::Perspective(Point3(0, -10, 1), Point3(0, 0, 1), 0.8f, 640, 480));
        pgw.Clear(Point3(0, 0, 0));
        pgw.setColor(LINE_COLOR, 1, 0, 0);
    }
    int CountP(DWORD colour) {
        int n = 0;
        for (int i = 0; i < pgw.Width() * pgw.Height(); ++i) n += pgw.Pixels()[i] == colour;
        return n;
    }
    void LineP(Point3 a, Point3 b) {
        Point3 pts[2] = {a, b};
        pgw.polyline(2, pts, nullptr, FALSE, nullptr);
    }
    Viewport& persp = views.Get(ViewKind::Perspective);
    BitmapGraphicsWindow& pgw = persp.Window();
};

TEST_F(PerspectiveWindow, ALineBehindTheCameraDrawsNothing) {
    LineP(Point3(-1, -20, 1), Point3(1, -12, 1));
    // A line of no length at the camera itself, where there is no depth to divide by.
    LineP(Point3(0, -10, 1), Point3(0, -10, 1));
    EXPECT_EQ(CountP(kRed), 0);
}

TEST_F(PerspectiveWindow, ALineReachingBehindTheCameraDrawsWhatIsInFront) {
    // From straight ahead back past the camera, a little to the right of it.
    LineP(Point3(0.5f, 0, 1), Point3(0.5f, -30, 1));
    EXPECT_GT(CountP(kRed), 0);
    IPoint2 s = ScreenOf(persp, Point3(0.5f, 0, 1));
    EXPECT_EQ(pgw.Pixel(s.x, s.y), kRed);
    // In pick mode it is tested as far as it is seen.
    pgw.setRndLimits(pgw.getRndLimits() | GW_PICK);
    HitRegion region;
    MakeHitRegion(region, HITTYPE_POINT, 0, 4, &s);
    pgw.setHitRegion(&region);
    pgw.clearHitCode();
    LineP(Point3(0.5f, 0, 1), Point3(0.5f, -30, 1));
    EXPECT_TRUE(pgw.checkHitCode());
}

TEST(GraphicsWindow, KeepsItsRenderLimits) {
    BitmapGraphicsWindow gw(64, 48);
    EXPECT_EQ(gw.getRndLimits(), GW_WIREFRAME | GW_ILLUM);
    // Setting replaces the limits as a whole: the two default flags are gone afterwards.
    gw.setRndLimits(GW_PICK | 0x40);
    EXPECT_EQ(gw.getRndLimits(), GW_PICK | 0x40u);
    EXPECT_NE(gw.Bitmap(), nullptr);
}

}  // namespace
