#pragma once

#include "hostsdk/gfx.h"

// A view as an object sees it while it draws, hit-tests or is being created: its graphics
// window, its construction plane and the snap to that plane's grid.
class ViewExp {
public:
    virtual ~ViewExp() = default;

    virtual GraphicsWindow* getGW() = 0;

    // The construction plane: its matrix takes plane coordinates to world coordinates.
    virtual void GetConstructionTM(Matrix3& tm) = 0;
    // The point of the construction plane under a screen point, in plane coordinates.
    virtual Point3 GetPointOnCP(const IPoint2& ps) = 0;
    // The point of the construction plane under in, moved to the nearest grid point when
    // snapping is on, in plane coordinates; out is its screen point. in and out may be the
    // same point. The host snaps in the construction plane only: plane2d and flags are
    // accepted for their place in the call and not used.
    virtual Point3 SnapPoint(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr,
                             DWORD flags = 0) = 0;
    // Shows where SnapPoint would put in: the view marks that point when it next draws.
    virtual void SnapPreview(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr,
                             DWORD flags = 0) = 0;

    virtual BOOL IsPerspView() = 0;
};
