/*
 * Draws a viewport from back to front: background, construction grid, surfaces, lines and the snap
 * mark. DrawScene walks the nodes twice, shading meshes that have a full texture channel in the
 * first pass and drawing wires, brackets or an object's own display in the second. Transform and
 * line colour are state of the graphics window that stays set between calls, so each step sets
 * what it needs before it draws. The render limits are saved on entry and put back at the end.
 */
#include <algorithm>
#include <cmath>

#include "hostsdk/core_interface.h"
#include "hostsdk/scene_view.h"
#include "hostsdk/ui_colors.h"
#include "scene_mesh.h"

namespace {

void SetLineColour(GraphicsWindow& gw, const Point3& c) {
    gw.setColor(LINE_COLOR, c.x, c.y, c.z);
}

Point3 WireColour(INode* node) {
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives 1, 0.502 and
    // 0.
    const DWORD rgb = node->GetWireColor();
    return Point3(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                  static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(rgb & 0xFF) / 255.0f);
}

// The grid of the view's construction plane around what the view looks at, at the grid's
// spacing or, where that would crowd the view, at a power of ten times it.
void DrawGrid(Viewport& view) {
    BitmapGraphicsWindow& gw = view.Window();
    const ViewCamera& camera = view.Camera();
    const IPoint2 middle(camera.Width() / 2, camera.Height() / 2);
    const Point3 centre = view.GetPointOnCP(middle);
    float extent = 0;
    if (camera.IsPerspective()) {
        // The translation of the inverse view transform is the eye in world space; the inverse
        // plane transform brings it into the plane's coordinates, where centre lies.
        const Point3 eye = Inverse(camera.ViewTM()).GetTrans() * Inverse(view.PlaneTM());
        extent = 1.5f * (eye - centre).Length();
    } else {
        const IPoint2 corner(0, 0);
        const Point3 p = view.GetPointOnCP(corner);
        // Without perspective, the plane point under a screen corner shows how far the view
        // reaches from its centre, and the larger of the two axes is taken.
        extent = std::max(std::fabs(p.x - centre.x), std::fabs(p.y - centre.y));
    }
    const float base = view.Grid().spacing > 0 ? view.Grid().spacing : 1.0f;
    float step = base;
    // Allows about 100 steps across the view. With an extent of 1000 and a spacing of 10 there
    // would be 200, so the step becomes 100 and leaves 20.
    for (int i = 0; i < 12 && 2.0f * extent / step > 100.0f; ++i) step *= 10.0f;
    // Written as a negation so that an extent that is not a number is turned away too, along with
    // a view still crowded after twelve enlargements.
    if (!(extent > 0) || 2.0f * extent / step > 100.0f) return;

    // Grid lines are counted in whole steps from the plane's origin; a view too far out for
    // that to be exact has no grid.
    const double limit = 1e12;
    if (!(std::fabs(centre.x) / step < limit && std::fabs(centre.y) / step < limit)) return;
    gw.setTransform(view.PlaneTM());
    const long long first = std::llround(std::floor((centre.x - extent) / step));
    const long long last = std::llround(std::ceil((centre.x + extent) / step));
    const long long firstY = std::llround(std::floor((centre.y - extent) / step));
    const long long lastY = std::llround(std::ceil((centre.y + extent) / step));
    const float y0 = static_cast<float>(firstY) * step, y1 = static_cast<float>(lastY) * step;
    const float x0 = static_cast<float>(first) * step, x1 = static_cast<float>(last) * step;
    for (long long i = first; i <= last; ++i) {
        SetLineColour(gw, GetUIColor(i == 0 ? COLOR_GRID_AXES : COLOR_GRID));
        Point3 line[2] = {Point3(static_cast<float>(i) * step, y0, 0),
                          Point3(static_cast<float>(i) * step, y1, 0)};
        gw.polyline(2, line, nullptr, FALSE, nullptr);
    }
    for (long long j = firstY; j <= lastY; ++j) {
        SetLineColour(gw, GetUIColor(j == 0 ? COLOR_GRID_AXES : COLOR_GRID));
        Point3 line[2] = {Point3(x0, static_cast<float>(j) * step, 0),
                          Point3(x1, static_cast<float>(j) * step, 0)};
        gw.polyline(2, line, nullptr, FALSE, nullptr);
    }
}

// Whether every face of the mesh has a map face of the channel, on map vertices it holds.
bool HasTextureChannel(Mesh& mesh, int channel) {
    // Equal face counts let ShadeMesh use one index for both the faces and the map faces.
    if (!mesh.mapSupport(channel) || mesh.getNumMapFaces(channel) != mesh.getNumFaces())
        return false;
    const TVFace* tf = mesh.mapFaces(channel);
    const DWORD nv = static_cast<DWORD>(mesh.getNumMapVerts(channel));
    for (int j = 0; j < mesh.getNumFaces(); ++j)
        for (int k = 0; k < 3; ++k)
            if (tf[j].t[k] >= nv) return false;
    return true;
}

// Call only after HasTextureChannel has accepted the channel, since map vertex indices are used
// here unchecked. Geometry indices are checked here, and a face that names a vertex out of range
// is skipped.
void ShadeMesh(BitmapGraphicsWindow& gw, Mesh& mesh, int channel) {
    const DWORD nv = static_cast<DWORD>(mesh.getNumVerts());
    for (int j = 0; j < mesh.getNumFaces(); ++j) {
        const Face& f = mesh.faces[j];
        if (f.v[0] >= nv || f.v[1] >= nv || f.v[2] >= nv) continue;
        const TVFace& tf = mesh.mapFaces(channel)[j];
        const Point3 xyz[3] = {mesh.verts[f.v[0]], mesh.verts[f.v[1]], mesh.verts[f.v[2]]};
        const Point3 uvw[3] = {mesh.mapVerts(channel)[tf.t[0]], mesh.mapVerts(channel)[tf.t[1]],
                               mesh.mapVerts(channel)[tf.t[2]]};
        gw.CheckerTriangle(xyz, uvw);
    }
}

// The corners of a box in the transform's coordinates, as the host marks a selected object
// whose wireframe it does not draw.
void DrawCornerBrackets(GraphicsWindow& gw, const Box3& box) {
    const Point3 size = box.pmax - box.pmin;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the maximum in x, y and z: corner 5 has the largest x and z
        // and the smallest y.
        const Point3 corner(i & 1 ? box.pmax.x : box.pmin.x, i & 2 ? box.pmax.y : box.pmin.y,
                            i & 4 ? box.pmax.z : box.pmin.z);
        for (int axis = 0; axis < 3; ++axis) {
            Point3 end = corner;
            const int bit = 1 << axis;
            // A fifth of the box's size, pointing inwards: from a maximum side the line runs down
            // the axis, from a minimum side up it.
            end[axis] += (i & bit ? -0.2f : 0.2f) * size[axis];
            Point3 line[2] = {corner, end};
            gw.polyline(2, line, nullptr, FALSE, nullptr);
        }
    }
}

void DrawSnapPreview(Viewport& view) {
    if (!view.SnapPreviewShown()) return;
    IPoint2 s;
    // The preview point is held in plane coordinates, so PlaneTM takes it to the world first; a
    // point that cannot be projected gets no mark.
    if (!view.WorldToScreen(view.SnapPreviewPoint() * view.PlaneTM(), s)) return;
    BitmapGraphicsWindow& gw = view.Window();
    SetLineColour(gw, GetUIColor(COLOR_SNAP));
    const float x = static_cast<float>(s.x), y = static_cast<float>(s.y);
    gw.ScreenLine(x - 5, y, x + 5, y);
    gw.ScreenLine(x, y - 5, x, y + 5);
}

}  // namespace

void DrawScene(Viewport& view, TimeValue t, int textureChannel) {
    BitmapGraphicsWindow& gw = view.Window();
    const DWORD limits = gw.getRndLimits();
    // Pick mode would make the calls below test for hits instead of drawing, so it is switched off
    // for the whole scene.
    gw.setRndLimits(limits & ~GW_PICK);
    gw.Clear(GetUIColor(COLOR_VIEWPORT_BKG));
    DrawGrid(view);

    Interface* ip = GetCOREInterface();
    // Surfaces first, with the depth buffer; every line goes over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < ip->NumSceneNodes(); ++i) {
            INode* node = ip->GetSceneNode(i);
            if (!node || node->IsHidden()) continue;
            Object* obj = node->EvalWorldState(t).obj;
            if (!obj) continue;
            SceneMesh mesh(obj, t);
            Mesh* m = mesh.Get();
            // Frozen objects are not shaded, so their wires show in the freeze colour.
            const bool shaded = m && !node->IsFrozen() && HasTextureChannel(*m, textureChannel);
            gw.setTransform(node->GetObjectTM(t));
            if (pass == 0) {
                if (shaded) ShadeMesh(gw, *m, textureChannel);
                continue;
            }
            // Frozen takes precedence over selected, and selected over the node's own colour.
            const Point3 colour = node->IsFrozen()   ? GetUIColor(COLOR_FREEZE)
                                  : node->Selected() ? GetUIColor(COLOR_SELECTION)
                                                     : WireColour(node);
            if (m) {
                SetLineColour(gw, colour);
                if (!shaded) {
                    PolylineMeshEdges(gw, *m);
                } else if (node->Selected()) {
                    // The box is in the object's own coordinates because the node's transform is
                    // already set, so the brackets turn with the object. A shaded object that is
                    // not selected gets no lines.
                    Box3 box;
                    for (int v = 0; v < m->getNumVerts(); ++v) box += m->verts[v];
                    DrawCornerBrackets(gw, box);
                }
                continue;
            }
            // An object that shows its selected state itself is handed the wire colour.
            SetLineColour(
                gw, obj->DoOwnSelectHilite() && !node->IsFrozen() ? WireColour(node) : colour);
            obj->Display(t, node, &view, 0);
        }
    }
    DrawSnapPreview(view);
    // Leaves the window with the identity transform instead of the last node's.
    gw.setTransform(Matrix3());
    gw.setRndLimits(limits);
}
