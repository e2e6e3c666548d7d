#pragma once

#include <memory>

#include "hostsdk/bitmap_graphics_window.h"
#include "hostsdk/view_exp.h"

enum class ViewKind { Top, Front, Left, Perspective };

// The grid of a construction plane and the snap to it.
struct ViewGrid {
    float spacing = 1.0f;
    bool snap = false;  // off until the user turns it on
};

// One of the host's views: a camera, a construction plane with its grid, and the graphics
// window that draws it into a bitmap. The top view's plane is the world XY plane, the front
// view's the XZ plane seen from -y, the left view's the YZ plane seen from -x; the perspective
// view builds on the world XY plane.
class HOSTSDK_API Viewport : public ViewExp {
public:
    Viewport(ViewKind kind, int width, int height);
    ~Viewport() override;

    // "top", "front", "left" or "persp".
    const char* Name() const;

    // from ViewExp
    GraphicsWindow* getGW() override { return window.get(); }
    void GetConstructionTM(Matrix3& tm) override { tm = plane; }
    Point3 GetPointOnCP(const IPoint2& ps) override;
    Point3 SnapPoint(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr,
                     DWORD flags = 0) override;
    void SnapPreview(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr,
                     DWORD flags = 0) override;
    BOOL IsPerspView() override { return camera.IsPerspective(); }

    BitmapGraphicsWindow& Window() { return *window; }
    const ViewCamera& Camera() const { return camera; }
    void SetCamera(const ViewCamera& c);
    const Matrix3& PlaneTM() const { return plane; }
    // Raises the construction plane along its own z, towards the viewer, as the home grid is
    // raised: the top and perspective views' plane lies at world z = elevation.
    void SetElevation(float elevation);
    float Elevation() const { return DotProd(plane.GetTrans(), plane.GetRow(2)); }
    ViewGrid& Grid() { return grid; }

    // The screen point of a world point, rounded to the pixel; false when the camera cannot
    // see it.
    bool WorldToScreen(const Point3& world, IPoint2& screen) const;

    // The construction-plane point of the last snap preview, while it is shown.
    bool SnapPreviewShown() const { return previewShown; }
    Point3 SnapPreviewPoint() const { return preview; }
    void HideSnapPreview() { previewShown = false; }

private:
    ViewKind kind;
    Matrix3 plane;
    ViewCamera camera;
    ViewGrid grid;
    std::unique_ptr<BitmapGraphicsWindow> window;
    bool previewShown = false;
    Point3 preview = Point3(0, 0, 0);
};

// The four views of the host, all of one size.
class HOSTSDK_API Viewports {
public:
    Viewports(int width = 640, int height = 480);
    ~Viewports();
    Viewports(const Viewports&) = delete;
    Viewports& operator=(const Viewports&) = delete;

    Viewport& Get(ViewKind kind) { return *views[static_cast<int>(kind)]; }
    // The view of that name ("top", "front", "left", "persp"), or null.
    Viewport* Find(const char* name);
    // The grid and snap of every view.
    void SetGrid(const ViewGrid& grid);
    // The elevation of every view's construction plane.
    void SetElevation(float elevation);

private:
    std::unique_ptr<Viewport> views[4];
};
