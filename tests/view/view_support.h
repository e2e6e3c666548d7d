#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "hostsdk/scene_view.h"
#include "hostsdk/ui_colors.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/scene_fixture.h"

// A colour as the graphics window stores it in a pixel: 0x00RRGGBB.
inline DWORD Packed(const Point3& c) {
    auto byte = [](float f) { return static_cast<DWORD>(std::lround(f * 255.0f)); };
    return (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
}

inline DWORD Packed(DWORD wireColour) {
    return wireColour & 0x00FFFFFF;
}

// The screen point of a world point, which the test expects the view to see.
inline IPoint2 ScreenOf(Viewport& view, const Point3& world) {
    IPoint2 s;
    EXPECT_TRUE(view.WorldToScreen(world, s));
    return s;
}

// The pixel of the view's bitmap at a world point, which must show in the view.
inline DWORD PixelAt(Viewport& view, const Point3& world) {
    const IPoint2 s = ScreenOf(view, world);
    const BitmapGraphicsWindow& gw = view.Window();
    if (s.x < 0 || s.y < 0 || s.x >= gw.Width() || s.y >= gw.Height()) {
        ADD_FAILURE() << "(" << world.x << " " << world.y << " " << world.z << ") is not in view";
        return 0xFFFFFFFF;
    }
    return gw.Pixel(s.x, s.y);
}

// A flat square triangle mesh of side 2 * half on the XY plane around its origin, with map
// channel 1 laid over it from 0 to 1 when mapped.
inline TriObject* NewSquare(float half, bool mapped = false) {
    TriObject* obj = NewTriObject({Point3(-half, -half, 0), Point3(half, -half, 0),
                                   Point3(half, half, 0), Point3(-half, half, 0)},
                                  {{{0, 1, 2}}, {{0, 2, 3}}});
    if (mapped) {
        Mesh& m = obj->GetMesh();
        m.setNumMaps(2);
        m.setMapSupport(1);
        m.setNumMapVerts(1, 4);
        m.mapVerts(1)[0] = Point3(0, 0, 0);
        m.mapVerts(1)[1] = Point3(1, 0, 0);
        m.mapVerts(1)[2] = Point3(1, 1, 0);
        m.mapVerts(1)[3] = Point3(0, 1, 0);
        m.mapFaces(1)[0].setTVerts(0, 1, 2);
        m.mapFaces(1)[1].setTVerts(0, 2, 3);
    }
    return obj;
}

inline INode* NewNodeAt(Object* obj, const Point3& position) {
    INode* node = GetCOREInterface()->CreateObjectNode(obj);
    Matrix3 tm = TransMatrix(position);
    node->SetNodeTM(0, tm);
    return node;
}

// A helper drawn as one line from (-1, 0, 0) to (1, 0, 0) in its own space, in whatever colour
// the host has set; like many helpers it answers every window with a hit and leaves the box
// test to the host.
class LineHelper : public HelperObject {
public:
    int Display(TimeValue t, INode* node, ViewExp* vpt, int) override {
        ++displays;
        vpt->getGW()->setTransform(node->GetObjectTM(t));
        Draw(vpt->getGW());
        return 0;
    }
    int HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p,
                ViewExp* vpt) override {
        GraphicsWindow* gw = vpt->getGW();
        HitRegion region;
        MakeHitRegion(region, type, crossing, 4, p);
        const DWORD limits = gw->getRndLimits();
        gw->setRndLimits(limits | GW_PICK);
        gw->setHitRegion(&region);
        gw->clearHitCode();
        gw->setTransform(node->GetObjectTM(t));
        Draw(gw);
        const int hit = region.type == POINT_RGN || crossing ? gw->checkHitCode() : TRUE;
        gw->setRndLimits(limits);
        return hit;
    }
    void GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) override {
        const Matrix3 tm = node->GetObjectTM(t);
        box = Box3(Point3(-1, 0, 0) * tm, Point3(-1, 0, 0) * tm);
        box += Point3(1, 0, 0) * tm;
    }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Class_ID ClassID() override { return Class_ID(0x7e570001, 0x1); }

    int displays = 0;

private:
    static void Draw(GraphicsWindow* gw) {
        Point3 line[2] = {Point3(-1, 0, 0), Point3(1, 0, 0)};
        gw->polyline(2, line, nullptr, FALSE, nullptr);
    }
};
