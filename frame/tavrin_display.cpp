#include "frame/tavrin_object.h"

namespace {

// The X-side colours, normal and selected.
const Point3 kXSide(0.35f, 0.59f, 0.0f);
const Point3 kXSideSelected(0.0f, 0.8f, 0.0f);

// How near a line a click must come to hit the frame, in pixels.
constexpr int kPickPixels = 4;

void Line(GraphicsWindow* gw, Point3 a, Point3 b) {
    Point3 pts[2] = {a, b};
    gw->polyline(2, pts, nullptr, FALSE, nullptr);
}

}  // namespace

void TavrinObject::DrawFrame(TimeValue t, INode* inode, ViewExp* vpt) {
    GraphicsWindow* gw = vpt->getGW();
    const bool selected = highlight || inode->Selected();
    const int frameColour = selected ? COLOR_SEL_GIZMOS : COLOR_GIZMOS;
    const Point3 xSide = selected ? kXSideSelected : kXSide;
    // A frozen node's lines keep the colour the host has set.
    const bool frozen = inode->IsFrozen() != 0;
    auto setFrameColour = [&] {
        if (frozen) return;
        const Point3 c = GetUIColor(frameColour);
        gw->setColor(LINE_COLOR, c.x, c.y, c.z);
    };
    auto setXSideColour = [&] {
        if (!frozen) gw->setColor(LINE_COLOR, xSide.x, xSide.y, xSide.z);
    };

    const float L = GetLength(t);
    const float W = GetWidth(t);
    const float H = GetHeight(t);
    const Point3 a(W / 2, -L / 2, 0), b(-W / 2, -L / 2, 0), c(-W / 2, L / 2, 0), d(W / 2, L / 2, 0);
    const Point3 a2(a.x, a.y, H), b2(b.x, b.y, H), c2(c.x, c.y, H), d2(d.x, d.y, H);

    setFrameColour();
    Point3 base[4] = {a, b, c, d};
    gw->polyline(4, base, nullptr, FALSE, nullptr);
    Line(gw, Point3(0, L / 2, 0), Point3(0, 0.7f * L, 0));
    Line(gw, c, c2);
    Line(gw, b, b2);
    setXSideColour();
    Line(gw, d, a);
    Line(gw, a, a2);
    Line(gw, d, d2);
    setFrameColour();
    Point3 raised[4] = {a2, b2, c2, d2};
    gw->polyline(4, raised, nullptr, FALSE, nullptr);
    setXSideColour();
    Line(gw, d2, a2);
}

// from BaseObject

int TavrinObject::Display(TimeValue t, INode* inode, ViewExp* vpt, int) {
    vpt->getGW()->setTransform(inode->GetObjectTM(t));
    DrawFrame(t, inode, vpt);
    return 0;
}

int TavrinObject::HitTest(TimeValue t, INode* inode, int type, int crossing, int, IPoint2* p,
                          ViewExp* vpt) {
    const Matrix3 tm = inode->GetObjectTM(t);
    HitRegion region;
    MakeHitRegion(region, type, crossing, kPickPixels, p);
    GraphicsWindow* gw = vpt->getGW();
    const DWORD savedLimits = gw->getRndLimits();
    gw->setRndLimits((savedLimits | GW_PICK) & ~GW_ILLUM);
    gw->setHitRegion(&region);
    gw->clearHitCode();
    gw->setTransform(tm);
    DrawFrame(t, inode, vpt);
    // The host asks about a window only for a frame whose box lies inside it.
    const int result = region.type == POINT_RGN || region.crossing ? gw->checkHitCode() : TRUE;
    gw->setRndLimits(savedLimits);
    return result;
}

void TavrinObject::GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) {
    const float L = GetLength(t);
    const float W = GetWidth(t);
    const float H = GetHeight(t);
    // Twice the drawn rectangle in x and y, and H below as above: kept so that views fit and
    // cull frames as they always have.
    box = Box3(Point3(-W, -L, -H), Point3(W, L, H));
}

void TavrinObject::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp*, Box3& box) {
    const Matrix3 tm = inode->GetObjectTM(t);
    const float L = GetLength(t);
    const float W = GetWidth(t);
    const float H = GetHeight(t);
    box = Box3(tm.GetTrans(), tm.GetTrans());
    // Out to the marker's reach on both sides, at the raised level too.
    const Point3 reach[8] = {Point3(W / 2, L / 2, 0),   Point3(W / 2, 0.7f * L, H),
                             Point3(-W / 2, L / 2, 0),  Point3(-W / 2, 0.7f * L, H),
                             Point3(W / 2, -L / 2, 0),  Point3(W / 2, -0.7f * L, H),
                             Point3(-W / 2, -L / 2, 0), Point3(-W / 2, -0.7f * L, H)};
    for (const Point3& p : reach) box += p * tm;
}
