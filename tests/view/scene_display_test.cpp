#include <limits>

#include "view_support.h"

namespace {

// The top view of a scene: 100 pixels to a unit, the world origin at (320, 240).
class SceneDisplay : public SceneTest {
protected:
    DWORD At(const Point3& world) { return PixelAt(top, world); }
    void Draw() { DrawScene(top, 0); }

    Viewports views;
    Viewport& top = views.Get(ViewKind::Top);
};

TEST_F(SceneDisplay, AMeshIsAWireframeInItsWireColour) {
    INode* node = NewNodeAt(NewSquare(1), Point3(0.3f, 0.2f, 0));
    node->SetWireColor(0x00102030);
    Draw();
    // Its edge x = 1.3 and its diagonal; not the inside away from them.
    EXPECT_EQ(At(Point3(1.3f, 0.5f, 0)), 0x00102030u);
    EXPECT_EQ(At(Point3(0.3f, 0.2f, 0)), 0x00102030u);
    EXPECT_NE(At(Point3(0.9f, -0.4f, 0)), 0x00102030u);
    EXPECT_EQ(At(Point3(0.9f, -0.4f, 0)), Packed(GetUIColor(COLOR_VIEWPORT_BKG)));
}

TEST_F(SceneDisplay, SelectedAndFrozenMeshesTakeTheHostsColours) {
    // Its edge x = 1.25 lies off the grid lines.
    INode* node = NewNodeAt(NewSquare(1), Point3(0.25f, 0.25f, 0));
    core()->SelectNode(node);
    Draw();
    EXPECT_EQ(At(Point3(1.25f, 0.55f, 0)), Packed(GetUIColor(COLOR_SELECTION)));
    node->SetFrozen(TRUE);
    Draw();
    EXPECT_EQ(At(Point3(1.25f, 0.55f, 0)), Packed(GetUIColor(COLOR_FREEZE)));
    node->SetHidden(TRUE);
    Draw();
    EXPECT_EQ(At(Point3(1.25f, 0.55f, 0)), Packed(GetUIColor(COLOR_VIEWPORT_BKG)));
}

TEST_F(SceneDisplay, AMappedMeshIsShadedWithTheCheckerThroughItsChannel) {
    NewNodeAt(NewSquare(1, true), Point3(0, 0, 0));
    Draw();
    // U = V = 1/16 is a light square, U = 3/16, V = 1/16 a dark one, lit straight on.
    const DWORD light = At(Point3(-1 + 2.0f / 16, -1 + 2.0f / 16, 0));
    const DWORD dark = At(Point3(-1 + 6.0f / 16, -1 + 2.0f / 16, 0));
    EXPECT_GT((light >> 8) & 0xFF, 200u);
    EXPECT_LT((dark >> 8) & 0xFF, 100u);
    // Dark squares grow redder along U and bluer along V.
    const DWORD darkFarU = At(Point3(1 - 2.0f / 16, -1 + 2.0f / 16, 0));
    const DWORD darkFarV = At(Point3(-1 + 2.0f / 16, 1 - 2.0f / 16, 0));
    EXPECT_GT((darkFarU >> 16) & 0xFF, (dark >> 16) & 0xFF);
    EXPECT_GT(darkFarV & 0xFF, dark & 0xFF);
    // Asked for a channel it does not have, the mesh is a wireframe.
    DrawScene(top, 0, 2);
    EXPECT_EQ(At(Point3(-1 + 6.0f / 16, -1 + 2.0f / 16, 0)),
              Packed(GetUIColor(COLOR_VIEWPORT_BKG)));
}

TEST_F(SceneDisplay, AnObjectDrawsItselfInTheColourTheHostSets) {
    LineHelper* helper = new LineHelper;
    INode* node = NewNodeAt(helper, Point3(0, 1, 0));
    node->SetWireColor(0x00405060);
    Draw();
    EXPECT_EQ(helper->displays, 1);
    EXPECT_EQ(At(Point3(0.5f, 1, 0)), 0x00405060u);
    // Selected, an object that does not show its own selection gets the selection colour.
    core()->SelectNode(node);
    Draw();
    EXPECT_EQ(At(Point3(0.5f, 1, 0)), Packed(GetUIColor(COLOR_SELECTION)));
    node->SetFrozen(TRUE);
    Draw();
    EXPECT_EQ(At(Point3(0.5f, 1, 0)), Packed(GetUIColor(COLOR_FREEZE)));
}

TEST_F(SceneDisplay, TheSnapPreviewIsMarkedAndTheGridDrawn) {
    views.SetGrid(ViewGrid{0.5f, true});
    IPoint2 m(357, 228);
    top.SnapPreview(m, m);
    Draw();
    EXPECT_EQ(top.Window().Pixel(370, 240), Packed(GetUIColor(COLOR_SNAP)));
    EXPECT_EQ(top.Window().Pixel(374, 240), Packed(GetUIColor(COLOR_SNAP)));
    // The world axes and the grid lines half a unit apart.
    EXPECT_EQ(top.Window().Pixel(320, 20), Packed(GetUIColor(COLOR_GRID_AXES)));
    EXPECT_EQ(top.Window().Pixel(20, 240), Packed(GetUIColor(COLOR_GRID_AXES)));
    EXPECT_EQ(top.Window().Pixel(420, 20), Packed(GetUIColor(COLOR_GRID)));
    EXPECT_EQ(top.Window().Pixel(445, 20), Packed(GetUIColor(COLOR_VIEWPORT_BKG)));
}

TEST_F(SceneDisplay, MapCoordinatesFarOutOrNoNumbersStillShade) {
    TriObject* obj = NewSquare(1, true);
    Mesh& m = obj->GetMesh();
    m.mapVerts(1)[0] = Point3(1e30f, -1e30f, 0);
    m.mapVerts(1)[1] = Point3(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    NewNodeAt(obj, Point3(0, 0, 0));
    Draw();
    // The face with a corner far out is still shaded; the one with no number is left out.
    EXPECT_NE(At(Point3(-0.5f, 0.5f, 0)), Packed(GetUIColor(COLOR_VIEWPORT_BKG)));
    EXPECT_EQ(At(Point3(0.5f, -0.45f, 0)), Packed(GetUIColor(COLOR_VIEWPORT_BKG)));
}

TEST_F(SceneDisplay, AViewFarFromTheOriginDrawsWithoutAGrid) {
    top.SetCamera(ViewCamera::Orthographic(Matrix3(), Point3(1e15f, 0, 0), 0.01f, 640, 480));
    Draw();
    EXPECT_EQ(top.Window().Pixel(320, 240), Packed(GetUIColor(COLOR_VIEWPORT_BKG)));
    EXPECT_EQ(top.Window().Pixel(0, 0), Packed(GetUIColor(COLOR_VIEWPORT_BKG)));
}

}  // namespace
