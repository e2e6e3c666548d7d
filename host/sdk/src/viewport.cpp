/*
 * Turns pixels into points on a view's construction plane and back, for a set of four views. A
 * pixel becomes a ray, the ray is taken into plane coordinates and cut with z = 0, and the hit may
 * be rounded to the grid. The points handed out are in plane coordinates, so they must be
 * multiplied by the plane to reach the world. Grid and elevation set on the group are passed on to
 * each view.
 */
#include "hostsdk/viewport.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kStartUnitsPerPixel = 0.01f;
constexpr float kPerspectiveFov = 0.785398f;  // 45 degrees across

// Plane coordinates to world coordinates: x and y run across the plane, z towards the viewer.
Matrix3 ConstructionPlane(ViewKind kind) {
    switch (kind) {
        case ViewKind::Front:
            // The rows are the world directions of the plane's x, y and z: plane point (2, 3, 0)
            // lands at world (2, 0, 3).
            return Matrix3(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(0, 0, 0));
        case ViewKind::Left:
            return Matrix3(Point3(0, -1, 0), Point3(0, 0, 1), Point3(-1, 0, 0), Point3(0, 0, 0));
        default:
            return Matrix3();
    }
}

ViewCamera StartCamera(ViewKind kind, const Matrix3& plane, int width, int height) {
    if (kind == ViewKind::Perspective)
        return ViewCamera::Perspective(Point3(5, -7, 5), Point3(0, 0, 0.5f), kPerspectiveFov, width,
                                       height);
    // An orthographic view looks straight at its plane: its axes are the plane's.
    return ViewCamera::Orthographic(plane, Point3(0, 0, 0), kStartUnitsPerPixel, width, height);
}

}  // namespace

// Members are initialised in the order of their declaration, so the plane must be declared before
// the camera, which is built from it.
Viewport::Viewport(ViewKind k, int width, int height)
    : kind(k),
      plane(ConstructionPlane(k)),
      camera(StartCamera(k, plane, width, height)),
      window(new BitmapGraphicsWindow(width, height)) {
    window->SetCamera(camera);
}

Viewport::~Viewport() = default;

const char* Viewport::Name() const {
    switch (kind) {
        case ViewKind::Top:
            return "top";
        case ViewKind::Front:
            return "front";
        case ViewKind::Left:
            return "left";
        default:
            return "persp";
    }
}

void Viewport::SetCamera(const ViewCamera& c) {
    camera = c;
    window->SetCamera(c);
}

void Viewport::SetElevation(float elevation) {
    // Replaces the offset rather than adding to it: 5 and then 3 leaves the plane at 3. In the
    // front view that is world y = -3.
    plane.SetTrans(plane.GetRow(2) * elevation);
}

Point3 Viewport::GetPointOnCP(const IPoint2& ps) {
    Point3 origin, direction;
    camera.Ray(ps, origin, direction);
    const Matrix3 toPlane = Inverse(plane);
    const Point3 o = origin * toPlane;
    const Point3 d = VectorTransform(toPlane, direction);
    const float t = d.z != 0 ? -o.z / d.z : -1.0f;
    // A perspective ray that never meets the plane in front of the camera: the point under the
    // camera's line of sight at the distance of the view's centre, laid onto the plane.
    if (camera.IsPerspective() && !(t > 0)) {
        // The step along the ray is the eye's height above the plane. From (0, 0, 5) along (0.6,
        // 0, 0.8), t is -6.25, so the ray runs 5 units to (3, 0, 9) and gives (3, 0, 0).
        const Point3 eye = Inverse(camera.ViewTM()).GetTrans() * toPlane;
        const Point3 p = o + d * std::fabs(eye.z);
        return Point3(p.x, p.y, 0);
    }
    const Point3 p = o + d * t;
    return Point3(p.x, p.y, 0);
}

Point3 Viewport::SnapPoint(const IPoint2& in, IPoint2& out, Matrix3*, DWORD) {
    Point3 p = GetPointOnCP(in);
    if (grid.snap && grid.spacing > 0) {
        // With a spacing of 10, 14 goes to 10 and 15 to 20; halves round away from zero, so -15
        // goes to -20.
        p.x = std::round(p.x / grid.spacing) * grid.spacing;
        p.y = std::round(p.y / grid.spacing) * grid.spacing;
    }
    IPoint2 screen = in;
    if (WorldToScreen(p * plane, screen))
        out = screen;
    else
        out = in;
    return p;
}

void Viewport::SnapPreview(const IPoint2& in, IPoint2& out, Matrix3* plane2d, DWORD flags) {
    preview = SnapPoint(in, out, plane2d, flags);
    previewShown = true;
}

bool Viewport::WorldToScreen(const Point3& world, IPoint2& screen) const {
    Point3 s;
    if (!camera.Project(world * camera.ViewTM(), s)) return false;
    // The limit keeps the rounded values inside an int, and the negated test also turns away NaN.
    // On failure the caller's pixel stays untouched.
    if (!(std::fabs(s.x) < 1e9f && std::fabs(s.y) < 1e9f)) return false;
    screen = IPoint2(static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)));
    return true;
}

Viewports::Viewports(int width, int height) {
    for (int i = 0; i < 4; ++i)
        views[i].reset(new Viewport(static_cast<ViewKind>(i), width, height));
}

Viewports::~Viewports() = default;

Viewport* Viewports::Find(const char* name) {
    for (auto& v : views)
        if (std::strcmp(v->Name(), name) == 0) return v.get();
    return nullptr;
}

void Viewports::SetGrid(const ViewGrid& g) {
    for (auto& v : views) v->Grid() = g;
}

void Viewports::SetElevation(float elevation) {
    for (auto& v : views) v->SetElevation(elevation);
}
