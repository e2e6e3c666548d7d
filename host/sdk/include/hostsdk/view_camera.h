#pragma once

#include "hostsdk/export.h"
#include "hostsdk/ipoint2.h"
#include "hostsdk/matrix3.h"

// How a view looks at the world. Camera space has x to the right, y up and the camera looking
// down its -z. Screen points are in pixels from the top left corner; a pixel's coordinates are
// those of its centre.
class HOSTSDK_API ViewCamera {
public:
    // An orthographic camera whose axes are the rows 0 to 2 of axes (in world coordinates),
    // centred on the world point centre, with unitsPerPixel world units to a pixel.
    static ViewCamera Orthographic(const Matrix3& axes, const Point3& centre, float unitsPerPixel,
                                   int width, int height);
    // A perspective camera at eye looking at target, world z up, with a horizontal field of
    // view of fov radians.
    static ViewCamera Perspective(const Point3& eye, const Point3& target, float fov, int width,
                                  int height);

    bool IsPerspective() const { return perspective; }
    int Width() const { return width; }
    int Height() const { return height; }
    // World to camera space.
    const Matrix3& ViewTM() const { return viewTM; }
    float UnitsPerPixel() const { return unitsPerPixel; }
    // How far in front of a perspective camera what it sees begins.
    static constexpr float kNear = 0.01f;

    // The screen point (x, y) and depth (z, growing away from the camera) of a camera-space
    // point. False for a point a perspective camera cannot see: at or behind its near plane.
    bool Project(const Point3& cameraPoint, Point3& screen) const;
    // The ray through a screen point, in world coordinates: where it starts and its direction.
    void Ray(const IPoint2& s, Point3& origin, Point3& direction) const;

    // The same camera moved so that a world box fits the screen with a margin, looking the
    // same way. A box of no extent is centred and the scale kept.
    ViewCamera Framing(const Point3& boxMin, const Point3& boxMax) const;

private:
    bool perspective = false;
    Matrix3 viewTM;
    float unitsPerPixel = 0.01f;
    float fov = 0.8f;
    int width = 1, height = 1;
};
