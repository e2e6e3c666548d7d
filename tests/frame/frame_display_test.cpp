/*
 * Checks how a frame is drawn, in two ways. The FrameDisplay tests call Display with a
 * RecordingView and compare the calls it collects with the list that Drawing builds for the same
 * sizes and colours. FramePicture lets the host draw the scene and reads pixels, which also shows
 * the colour left in force when Display sets none. The recording grows across calls, so a test
 * that draws repeatedly has to clear it in between.
 */
#include <gtest/gtest.h>

#include "frame_support.h"
#include "hostsdk/scene_view.h"
#include "recording_view.h"

namespace {

constexpr float W = 2, L = 4, H = 1;

class FrameDisplay : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        frame = NewFrame();
        frame->SetWidth(0, W);
        frame->SetLength(0, L);
        frame->SetHeight(0, H);
        node = core()->CreateObjectNode(frame);
        // The node is turned first and then moved, which leaves its origin at (5, 6, 7). A
        // transform unlike the identity makes the Transform call worth comparing.
        Matrix3 tm = RotateZMatrix(0.3f) * TransMatrix(Point3(5, 6, 7));
        node->SetNodeTM(0, tm);
    }

    // The calls Display makes after the transform, with the frame colour and the X-side colour
    // it sets (none for a frozen node).
    static std::vector<GWCall> Drawing(const Point3* frameColour, const Point3* xSide, float w,
                                       float l, float h) {
        // For w = 2 and l = 4 the corners are a (1, -2), b (-1, -2), c (-1, 2) and d (1, 2), so a
        // and d are the two on the X side.
        const Point3 a(w / 2, -l / 2, 0), b(-w / 2, -l / 2, 0), c(-w / 2, l / 2, 0),
            d(w / 2, l / 2, 0);
        const Point3 a2(a.x, a.y, h), b2(b.x, b.y, h), c2(c.x, c.y, h), d2(d.x, d.y, h);
        std::vector<GWCall> calls;
        auto colour = [&](const Point3* col) {
            if (!col) return;
            GWCall call{GWCall::Colour, {}, *col, {}, 0, false, false, 0, {}};
            calls.push_back(call);
        };
        auto line = [&](std::vector<Point3> pts) {
            GWCall call{GWCall::Polyline, {}, {}, pts, FALSE, false, false, 0, {}};
            calls.push_back(call);
        };
        colour(frameColour);
        // The polyline stays open after three sides because the fourth, d to a, follows in the
        // X-side colour.
        line({a, b, c, d});
        // The marker runs from the middle of the far edge to 0.7 of the length: with l = 4, from y
        // = 2 to y = 2.8.
        line({Point3(0, l / 2, 0), Point3(0, 0.7f * l, 0)});
        line({c, c2});
        line({b, b2});
        colour(xSide);
        line({d, a});
        line({a, a2});
        line({d, d2});
        // The colour has to go back before the raised rectangle, since the X-side colour stays in
        // force until the next Colour call. This gives four colour calls and nine polylines in
        // total.
        colour(frameColour);
        line({a2, b2, c2, d2});
        colour(xSide);
        line({d2, a2});
        return calls;
    }

    static std::string Describe(const std::vector<GWCall>& calls) {
        std::string s;
        for (const GWCall& c : calls) s += c.Describe() + "\n";
        return s;
    }

    TavrinObject* frame = nullptr;
    INode* node = nullptr;
    RecordingView view;
};

// When frameColour is 0, xSide is ignored, because the test then passes null for both colours.
struct DisplayCase {
    const char* what;
    bool selected, highlighted, frozen;
    int frameColour;  // 0 when no colour is set
    Point3 xSide;
};

class FrameColours : public FrameDisplay, public testing::WithParamInterface<DisplayCase> {};

TEST_P(FrameColours, DisplayDrawsTheLinesInOrderAndColour) {
    const DisplayCase& c = GetParam();
    if (c.selected) core()->SelectNode(node);
    if (c.highlighted) frame->SetHighlight(1);
    node->SetFrozen(c.frozen);
    EXPECT_EQ(frame->Display(0, node, &view, 0), 0);

    std::vector<GWCall> expected = {
        GWCall{GWCall::Transform, node->GetObjectTM(0), {}, {}, 0, false, false, 0, {}}};
    const Point3 frameColour = GetUIColor(c.frameColour);
    const std::vector<GWCall> drawing = Drawing(c.frameColour ? &frameColour : nullptr,
                                                c.frameColour ? &c.xSide : nullptr, W, L, H);
    expected.insert(expected.end(), drawing.begin(), drawing.end());
    EXPECT_EQ(Describe(view.gw.calls), Describe(expected)) << c.what;
    ASSERT_EQ(view.gw.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const GWCall& got = view.gw.calls[i];
        EXPECT_EQ(got.kind, expected[i].kind) << i;
        EXPECT_TRUE(got.tm == expected[i].tm) << i;
        EXPECT_EQ(got.colour, expected[i].colour) << i;
        EXPECT_EQ(got.points, expected[i].points) << i;
        EXPECT_EQ(got.closed, FALSE) << i;
        EXPECT_FALSE(got.rgb) << i;
        EXPECT_FALSE(got.es) << i;
    }
}

const Point3 kNormalX(0.35f, 0.59f, 0.0f), kSelectedX(0.0f, 0.8f, 0.0f);

// Highlighting gives the same colours as selecting, and freezing overrides both: the last case
// sets all three flags and still expects no colour call.
INSTANTIATE_TEST_SUITE_P(
    States, FrameColours,
    testing::Values(DisplayCase{"normal", false, false, false, COLOR_GIZMOS, kNormalX},
                    DisplayCase{"selected", true, false, false, COLOR_SEL_GIZMOS, kSelectedX},
                    DisplayCase{"highlighted", false, true, false, COLOR_SEL_GIZMOS, kSelectedX},
                    DisplayCase{"frozen", false, false, true, 0, kNormalX},
                    DisplayCase{"frozen and selected", true, true, true, 0, kNormalX}));

TEST_F(FrameDisplay, HighlightOffReturnsToTheNormalColours) {
    frame->SetHighlight(1);
    frame->SetHighlight(0);
    frame->Display(0, node, &view, 0);
    const std::vector<GWCall> colours = view.gw.Only(GWCall::Colour);
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_EQ(colours[0].colour, GetUIColor(COLOR_GIZMOS));
    EXPECT_EQ(colours[1].colour, kNormalX);
}

TEST_F(FrameDisplay, SizeZeroAndHeightZeroStillDrawEveryLine) {
    for (float h : {0.0f, H}) {
        for (float size : {0.0f, 1.0f}) {
            frame->SetWidth(0, size * W);
            frame->SetLength(0, size * L);
            frame->SetHeight(0, size * h);
            view.gw.calls.clear();
            frame->Display(0, node, &view, 0);
            const Point3 fc = GetUIColor(COLOR_GIZMOS);
            const std::vector<GWCall> expected =
                Drawing(&fc, &kNormalX, size * W, size * L, size * h);
            const std::vector<GWCall> got(view.gw.calls.begin() + 1, view.gw.calls.end());
            EXPECT_EQ(Describe(got), Describe(expected)) << "size " << size << " height " << h;
        }
    }
    // At size 0 every point is the origin.
    frame->SetWidth(0, 0);
    frame->SetLength(0, 0);
    frame->SetHeight(0, 0);
    view.gw.calls.clear();
    frame->Display(0, node, &view, 0);
    ASSERT_EQ(view.gw.Only(GWCall::Polyline).size(), 9u);
    for (const GWCall& c : view.gw.Only(GWCall::Polyline))
        for (const Point3& p : c.points) EXPECT_EQ(p, Point3(0, 0, 0));
}

TEST_F(FrameDisplay, TheMarkerPointsAlongYFromTheMiddleOfTheFarEdge) {
    frame->Display(0, node, &view, 0);
    // Index 1 is the marker, as it is drawn straight after the three-sided base. Its length is 0.7
    // * 4 - 4 / 2 = 0.8, which is 0.2 * 4, compared with a tolerance because 0.7 has no exact
    // float value.
    const GWCall marker = view.gw.Only(GWCall::Polyline)[1];
    ASSERT_EQ(marker.points.size(), 2u);
    EXPECT_EQ(marker.points[0], Point3(0, L / 2, 0));
    EXPECT_NEAR(marker.points[1].y - marker.points[0].y, 0.2f * L, 1e-6f);
    EXPECT_EQ(marker.points[1].x, 0.0f);
}

TEST_F(FrameDisplay, SizesAreReadAtTheTimeOfTheCall) {
    // With animate mode on, the set at time 100 makes a key there while time 0 keeps width 2.
    // Halfway, at time 50, the width is (2 + 8) / 2 = 5, so corner a lies at x = 2.5.
    core()->SetAnimateMode(TRUE);
    frame->SetWidth(100, 4 * W);
    core()->SetAnimateMode(FALSE);
    frame->Display(50, node, &view, 0);
    const GWCall base = view.gw.Only(GWCall::Polyline)[0];
    EXPECT_FLOAT_EQ(base.points[0].x, (W + 4 * W) / 2 / 2);
}

// Through the host: the frame in the top view's picture, on the pixels of its lines.
class FramePicture : public FrameDisplay {
protected:
    void SetUp() override {
        FrameDisplay::SetUp();
        Matrix3 tm;
        node->SetNodeTM(0, tm);
    }
    DWORD At(const Point3& p) {
        IPoint2 s;
        if (!top.WorldToScreen(p, s) || s.x < 0 || s.y < 0 || s.x >= 640 || s.y >= 480) {
            ADD_FAILURE() << "not in the view";
            return 0;
        }
        return top.Window().Pixel(s.x, s.y);
    }
    // Rounds each channel to a byte and packs it as 0xRRGGBB. (0.35, 0.59, 0) gives 89, 150 and 0,
    // so 0x599600. A channel outside 0 to 1 would spill into its neighbour.
    static DWORD Packed(const Point3& c) {
        auto byte = [](float f) { return static_cast<DWORD>(std::lround(f * 255.0f)); };
        return (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
    }
    Viewports views;
    // Refers into views, so it must be declared after it: members are initialised in declaration
    // order.
    Viewport& top = views.Get(ViewKind::Top);
};

TEST_F(FramePicture, TheXSideHasItsOwnColourAndAFrozenFrameTheHosts) {
    // The left edge x = -1 and the X side x = +1, off the grid lines at y = 0.55.
    DrawScene(top, 0);
    EXPECT_EQ(At(Point3(-1, 0.55f, 0)), Packed(GetUIColor(COLOR_GIZMOS)));
    EXPECT_EQ(At(Point3(1, 0.55f, 0)), Packed(kNormalX));
    EXPECT_EQ(At(Point3(0, 2.15f, 0)), Packed(GetUIColor(COLOR_GIZMOS)));  // the marker
    core()->SelectNode(node);
    DrawScene(top, 0);
    EXPECT_EQ(At(Point3(-1, 0.55f, 0)), Packed(GetUIColor(COLOR_SEL_GIZMOS)));
    EXPECT_EQ(At(Point3(1, 0.55f, 0)), Packed(kSelectedX));
    // The node is still selected here, yet both sides show the freeze colour: Display sets no
    // colour for a frozen node, so the one the host set stays in force.
    node->SetFrozen(TRUE);
    DrawScene(top, 0);
    EXPECT_EQ(At(Point3(-1, 0.55f, 0)), Packed(GetUIColor(COLOR_FREEZE)));
    EXPECT_EQ(At(Point3(1, 0.55f, 0)), Packed(GetUIColor(COLOR_FREEZE)));
}

}  // namespace
