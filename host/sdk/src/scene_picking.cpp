/*
 * Finds the scene nodes that a click or a screen region hits and lists them nearest first.
 * HitNodes turns the caller's points into one HitRegion and tries it on each node that is neither
 * hidden nor frozen: a window region first demands the node's whole box inside it, then a mesh is
 * tested here by its edges and faces, while an object without one runs its own HitTest. The tests
 * share the view's graphics window and change its limits, hit region, hit code and transform as
 * they go.
 */
#include <algorithm>
#include <vector>

#include "hostsdk/core_interface.h"
#include "hostsdk/scene_view.h"
#include "region_geometry.h"
#include "scene_mesh.h"

using region_geometry::Vec2;

namespace {

// How near a line a click must come to hit it, in pixels.
constexpr int kPickPixels = 4;

// Whether the whole box shows inside the region on the screen.
bool BoxInside(Viewport& view, const Box3& box, const HitRegion& region) {
    if (box.IsEmpty()) return false;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 is binary 101, so x and z come from pmax and y from
        // pmin.
        const Point3 corner(i & 1 ? box.pmax.x : box.pmin.x, i & 2 ? box.pmax.y : box.pmin.y,
                            i & 4 ? box.pmax.z : box.pmin.z);
        Point3 s;
        // A corner the camera cannot project counts as outside and rejects the whole box.
        if (!view.Camera().Project(corner * view.Camera().ViewTM(), s)) return false;
        if (!region_geometry::InsideArea(region, Vec2{s.x, s.y})) return false;
    }
    return true;
}

// Whether the point lies in one of the mesh's faces on the screen.
bool PointInFaces(BitmapGraphicsWindow& gw, Mesh& mesh, const IPoint2& p) {
    const DWORD nv = static_cast<DWORD>(mesh.getNumVerts());
    const float px = static_cast<float>(p.x), py = static_cast<float>(p.y);
    for (int j = 0; j < mesh.getNumFaces(); ++j) {
        const Face& f = mesh.faces[j];
        Point3 s[3];
        bool seen = true;
        // The index is checked before the vertex is read; a face with a bad index or an
        // unprojectable corner is passed over.
        for (int k = 0; k < 3 && seen; ++k)
            seen = f.v[k] < nv && gw.ToScreen(mesh.verts[f.v[k]], s[k]);
        if (!seen) continue;
        float sides[3];
        for (int k = 0; k < 3; ++k) {
            const Point3& a = s[k];
            const Point3& b = s[(k + 1) % 3];
            sides[k] = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        }
        // Equal signs put the point on the same side of all three edges. Both signs are accepted
        // because a face may wind either way on the screen; zero is a point on an edge.
        if ((sides[0] >= 0 && sides[1] >= 0 && sides[2] >= 0) ||
            (sides[0] <= 0 && sides[1] <= 0 && sides[2] <= 0))
            return true;
    }
    return false;
}

// The host's own hit test of a mesh: its edges in pick mode, and its faces for a point.
bool HitMesh(BitmapGraphicsWindow& gw, Mesh& mesh, const Matrix3& tm, HitRegion& region,
             DWORD& distance) {
    const DWORD saved = gw.getRndLimits();
    gw.setRndLimits(saved | GW_PICK);
    gw.setHitRegion(&region);
    // Without this a hit on the previous node would count for this mesh too.
    gw.clearHitCode();
    gw.setTransform(tm);
    PolylineMeshEdges(gw, mesh);
    bool hit = gw.checkHitCode() != FALSE;
    distance = gw.getHitDistance();
    // A click in the middle of a face hits though no edge is near, and takes the smallest distance
    // there is.
    if (region.type == POINT_RGN && PointInFaces(gw, mesh, region.pt)) {
        hit = true;
        distance = 0;
    }
    gw.setRndLimits(saved);
    return hit;
}

}  // namespace

void HitNodes(Viewport& view, TimeValue t, int hitType, int crossing, IPoint2* points,
              Tab<ViewHit>& hits) {
    HitRegion region;
    MakeHitRegion(region, hitType, crossing, kPickPixels, points);
    const bool window = region.type != POINT_RGN && !crossing;
    BitmapGraphicsWindow& gw = view.Window();
    std::vector<ViewHit> found;
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < ip->NumSceneNodes(); ++i) {
        INode* node = ip->GetSceneNode(i);
        if (!node || node->IsHidden() || node->IsFrozen()) continue;
        Object* obj = node->EvalWorldState(t).obj;
        if (!obj) continue;
        // An object may answer any window with a hit: the box decides first.
        if (window && !BoxInside(view, NodeWorldBox(node, t, view), region)) continue;
        SceneMesh mesh(obj, t);
        bool hit = false;
        DWORD distance = 0;
        if (Mesh* m = mesh.Get()) {
            hit = HitMesh(gw, *m, node->GetObjectTM(t), region, distance);
        } else {
            hit = obj->HitTest(t, node, hitType, crossing, 0, points, &view) != 0;
            distance = hit && region.type == POINT_RGN ? gw.getHitDistance() : 0;
        }
        if (hit) found.push_back(ViewHit{node, distance});
    }
    // Stable, so that nodes at equal distance keep their scene order.
    std::stable_sort(found.begin(), found.end(),
                     [](const ViewHit& a, const ViewHit& b) { return a.distance < b.distance; });
    hits.SetCount(static_cast<int>(found.size()));
    for (size_t i = 0; i < found.size(); ++i) hits[static_cast<int>(i)] = found[i];
    gw.setTransform(Matrix3());
}
