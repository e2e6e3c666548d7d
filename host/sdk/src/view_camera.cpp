/*
 * Converts between the world and the pixels of a view, for orthographic and perspective cameras.
 * Both factories build a camera-to-world matrix and store its inverse as viewTM. Project takes a
 * point already in camera space to the screen, Ray takes a pixel back to a line in the world, and
 * Framing derives a camera of the same kind and direction that shows a whole box. The camera looks
 * along its own -z with y up, while screen y runs down, hence the changes of sign.
 */
#include "hostsdk/view_camera.h"

#include <algorithm>
#include <cmath>

namespace {

Point3 Normalized(const Point3& v) {
    const float l = v.Length();
    return l > 0 ? v / l : v;
}

// The pixels to a unit of camera-space x or y at unit depth.
float FocalPixels(float fov, int width) {
    // The angle spans the width: 90 degrees over 800 pixels gives 400 / tan 45 = 400.
    return (static_cast<float>(width) / 2.0f) / std::tan(fov / 2.0f);
}

}  // namespace

ViewCamera ViewCamera::Orthographic(const Matrix3& axes, const Point3& centre, float unitsPerPixel,
                                    int width, int height) {
    ViewCamera c;
    Matrix3 cameraToWorld = axes;
    cameraToWorld.SetTrans(centre);
    c.viewTM = Inverse(cameraToWorld);
    c.unitsPerPixel = unitsPerPixel;
    c.width = width;
    c.height = height;
    return c;
}

ViewCamera ViewCamera::Perspective(const Point3& eye, const Point3& target, float fov, int width,
                                   int height) {
    const Point3 back = Normalized(eye - target);
    Point3 right = CrossProd(Point3(0, 0, 1), back);
    // Looking straight up or down: world y takes the place of up.
    if (right.Length() < 1e-6f) right = CrossProd(Point3(0, 1, 0), back);
    right = Normalized(right);
    const Point3 up = CrossProd(back, right);
    ViewCamera c;
    c.perspective = true;
    c.viewTM = Inverse(Matrix3(right, up, back, eye));
    c.fov = fov;
    c.width = width;
    c.height = height;
    return c;
}

bool ViewCamera::Project(const Point3& p, Point3& screen) const {
    const float cx = static_cast<float>(width) / 2.0f, cy = static_cast<float>(height) / 2.0f;
    if (!perspective) {
        // There is no near limit here: a point behind the camera plane still projects, with a
        // negative depth.
        screen = Point3(cx + p.x / unitsPerPixel, cy - p.y / unitsPerPixel, -p.z);
        return true;
    }
    const float depth = -p.z;
    // Written as a negated comparison so that a NaN depth is refused too.
    if (!(depth >= kNear)) return false;
    const float f = FocalPixels(fov, width);
    screen = Point3(cx + p.x / depth * f, cy - p.y / depth * f, depth);
    return true;
}

void ViewCamera::Ray(const IPoint2& s, Point3& origin, Point3& direction) const {
    const Matrix3 cameraToWorld = Inverse(viewTM);
    const float dx = static_cast<float>(s.x) - static_cast<float>(width) / 2.0f;
    const float dy = static_cast<float>(height) / 2.0f - static_cast<float>(s.y);
    if (!perspective) {
        // In a parallel view the pixel moves the origin and the direction is fixed; in perspective
        // it is the other way round.
        origin = Point3(dx * unitsPerPixel, dy * unitsPerPixel, 0) * cameraToWorld;
        direction = Normalized(VectorTransform(cameraToWorld, Point3(0, 0, -1)));
        return;
    }
    const float f = FocalPixels(fov, width);
    origin = cameraToWorld.GetTrans();
    direction = Normalized(VectorTransform(cameraToWorld, Point3(dx / f, dy / f, -1)));
}

ViewCamera ViewCamera::Framing(const Point3& boxMin, const Point3& boxMax) const {
    const Point3 centre = (boxMin + boxMax) / 2.0f;
    const Matrix3 cameraToWorld = Inverse(viewTM);
    Matrix3 axes = cameraToWorld;
    axes.NoTrans();
    ViewCamera c = *this;
    if (!perspective) {
        // The box's extent across the screen, in camera space.
        float halfX = 0, halfY = 0;
        for (int i = 0; i < 8; ++i) {
            const Point3 corner(i & 1 ? boxMax.x : boxMin.x, i & 2 ? boxMax.y : boxMin.y,
                                i & 4 ? boxMax.z : boxMin.z);
            const Point3 d = VectorTransform(viewTM, corner - centre);
            halfX = std::max(halfX, std::fabs(d.x));
            halfY = std::max(halfY, std::fabs(d.y));
        }
        const float margin = 0.9f;
        // The tighter axis decides. With halfX 90 and a width of 800, 90 / (0.9 * 400) is 0.25
        // units a pixel, so the box fills 720 of the 800 pixels.
        const float fit = std::max(halfX / (margin * static_cast<float>(width) / 2.0f),
                                   halfY / (margin * static_cast<float>(height) / 2.0f));
        // A box without extent on the screen gives 0, and the present scale is kept.
        return Orthographic(axes, centre, fit > 0 ? fit : unitsPerPixel, width, height);
    }
    const float radius = (boxMax - boxMin).Length() / 2.0f;
    const float fovY = 2.0f * std::atan(std::tan(fov / 2.0f) * static_cast<float>(height) /
                                        static_cast<float>(width));
    // A sphere around the box touches the edge of the view at radius / sin(half the angle), so the
    // narrower angle decides, with 5% to spare: radius 10 at 60 degrees gives 10 / 0.5 * 1.05 =
    // 21. A single point has no radius and gets a fixed distance.
    const float distance =
        radius > 0 ? radius / std::sin(std::min(fov, fovY) / 2.0f) * 1.05f : 10.0f;
    const Point3 back = VectorTransform(cameraToWorld, Point3(0, 0, 1));
    c.viewTM =
        Inverse(Matrix3(axes.GetRow(0), axes.GetRow(1), axes.GetRow(2), centre + back * distance));
    return c;
}
