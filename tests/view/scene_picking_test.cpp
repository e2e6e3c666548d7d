/*
 * Checks which nodes a pick in the top view returns and in what order, and how zoom extents frames
 * a scene. The pick tests place named nodes and send screen points through HitNodes; the hits come
 * back as one string of names, so a single comparison covers both the set and its order. Expected
 * pixels follow from the scale: world (x, y) shows at (320 + 100x, 240 - 100y). The zoom tests
 * look at the cameras instead.
 */
#include <string>

#include "view_support.h"

namespace {

// Picks in the top view: 100 pixels to a unit, the world origin at (320, 240).
class ScenePicking : public SceneTest {
protected:
    // Joins the names of the hit nodes with spaces in the order HitNodes left them; an empty
    // string means nothing was hit. A point pick gives only a, and b stays a default point.
    std::string Pick(int type, int crossing, IPoint2 a, IPoint2 b = IPoint2()) {
        IPoint2 p[2] = {a, b};
        Tab<ViewHit> hits;
        HitNodes(top, 0, type, crossing, p, hits);
        std::string names;
        for (int i = 0; i < hits.Count(); ++i)
            names += std::string(names.empty() ? "" : " ") + hits[i].node->GetName();
        return names;
    }
    std::string Click(int x, int y) { return Pick(HITTYPE_POINT, 0, IPoint2(x, y)); }

    Viewports views;
    // Bound from views, so it must be declared after it: members are initialised in declaration
    // order.
    Viewport& top = views.Get(ViewKind::Top);
};

TEST_F(ScenePicking, AClickHitsAMeshOnAFaceOrNearAnEdge) {
    NewNodeAt(NewSquare(1), Point3(0, 0, 0))->SetName("square");
    EXPECT_EQ(Click(350, 200), "square");  // inside
    EXPECT_EQ(Click(423, 240), "square");  // 3 pixels beyond its edge x = 1
    EXPECT_EQ(Click(424, 240), "square");
    // The edge x = 1 shows at pixel 420, so 424 is the last column within the 4-pixel reach and
    // 425 is out.
    EXPECT_EQ(Click(425, 240), "");
    EXPECT_EQ(Click(600, 50), "");
}

TEST_F(ScenePicking, HitsComeNearestFirst) {
    // The click at x = 423 is 3 pixels from a's edge (x = 1) and 2 from b's (x = 1.05).
    NewNodeAt(NewSquare(1), Point3(0, 0, 0))->SetName("a");
    NewNodeAt(NewSquare(0.5f), Point3(1.55f, 0, 0))->SetName("b");
    EXPECT_EQ(Click(423, 240), "b a");
    // Whatever the order of the scene.
    ResetScene();
    NewNodeAt(NewSquare(0.5f), Point3(1.55f, 0, 0))->SetName("b");
    NewNodeAt(NewSquare(1), Point3(0, 0, 0))->SetName("a");
    // Now a is 1 pixel away and b is 4, so a leads although it was created second.
    EXPECT_EQ(Click(421, 240), "a b");
}

TEST_F(ScenePicking, HiddenAndFrozenNodesAreNotPicked) {
    INode* node = NewNodeAt(NewSquare(1), Point3(0, 0, 0));
    node->SetName("square");
    node->SetHidden(TRUE);
    EXPECT_EQ(Click(350, 200), "");
    node->SetHidden(FALSE);
    node->SetFrozen(TRUE);
    EXPECT_EQ(Click(350, 200), "");
    node->SetFrozen(FALSE);
    EXPECT_EQ(Click(350, 200), "square");
}

TEST_F(ScenePicking, AWindowTakesWhatLiesInsideItAndACrossingWhatItTouches) {
    // The square covers the screen from (220, 140) to (420, 340).
    NewNodeAt(NewSquare(1), Point3(0, 0, 0))->SetName("square");
    EXPECT_EQ(Pick(HITTYPE_BOX, 0, IPoint2(210, 130), IPoint2(430, 350)), "square");
    EXPECT_EQ(Pick(HITTYPE_BOX, 0, IPoint2(300, 130), IPoint2(430, 350)), "");
    EXPECT_EQ(Pick(HITTYPE_BOX, 1, IPoint2(300, 130), IPoint2(430, 350)), "square");
    EXPECT_EQ(Pick(HITTYPE_BOX, 1, IPoint2(500, 130), IPoint2(600, 350)), "");
    // The second point lies on the rim: a radius of 145 just holds the corners, about 141.4 from
    // the centre, while 60 does not.
    EXPECT_EQ(Pick(HITTYPE_CIRCLE, 0, IPoint2(320, 240), IPoint2(320, 385)), "square");
    EXPECT_EQ(Pick(HITTYPE_CIRCLE, 0, IPoint2(320, 240), IPoint2(320, 300)), "");
}

TEST_F(ScenePicking, AWindowAsksAnObjectOnlyWhenItsBoxIsInside) {
    // The helper answers every window with a hit: the host's box test decides.
    NewNodeAt(new LineHelper, Point3(0, 0, 0))->SetName("line");
    EXPECT_EQ(Pick(HITTYPE_BOX, 0, IPoint2(210, 230), IPoint2(430, 250)), "line");
    EXPECT_EQ(Pick(HITTYPE_BOX, 0, IPoint2(500, 230), IPoint2(600, 250)), "");
    EXPECT_EQ(Pick(HITTYPE_BOX, 1, IPoint2(300, 230), IPoint2(600, 250)), "line");
    EXPECT_EQ(Click(320, 243), "line");
    EXPECT_EQ(Click(320, 246), "");
}

// Together the squares run from 45 to 71 in x and from 35 to 45 in y. At 26 by 10 units the width
// limits the fit, so in the top view 26 units must take 576 of the 640 pixels.
TEST_F(ScenePicking, ZoomExtentsFramesEveryNode) {
    NewNodeAt(NewSquare(5), Point3(50, 40, 0));
    NewNodeAt(NewSquare(1), Point3(70, 40, 0));
    for (ViewKind k : {ViewKind::Top, ViewKind::Perspective}) {
        Viewport& view = views.Get(k);
        ZoomExtents(view, 0);
        int minX = 1 << 30, maxX = -(1 << 30);
        for (const Point3& corner :
             {Point3(45, 35, 0), Point3(71, 35, 0), Point3(71, 45, 0), Point3(45, 45, 0)}) {
            IPoint2 s;
            ASSERT_TRUE(view.WorldToScreen(corner, s)) << view.Name();
            EXPECT_GE(s.x, 0) << view.Name();
            EXPECT_LT(s.x, 640) << view.Name();
            EXPECT_GE(s.y, 0) << view.Name();
            EXPECT_LT(s.y, 480) << view.Name();
            minX = std::min(minX, s.x);
            maxX = std::max(maxX, s.x);
        }
        // Filled, not lost in the middle.
        EXPECT_GT(maxX - minX, 640 / 3) << view.Name();
    }
    // In the top view the scene fills 90 per cent of the width.
    EXPECT_NEAR(ScreenOf(top, Point3(71, 40, 0)).x - ScreenOf(top, Point3(45, 40, 0)).x, 576, 2);
}

TEST_F(ScenePicking, ZoomExtentsOfAnEmptySceneLeavesTheCamera) {
    const Matrix3 before = top.Camera().ViewTM();
    ZoomExtents(top, 0);
    EXPECT_TRUE(top.Camera().ViewTM() == before);
    EXPECT_EQ(top.Camera().UnitsPerPixel(), 0.01f);
}

}  // namespace
