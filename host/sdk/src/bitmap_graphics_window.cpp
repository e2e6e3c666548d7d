/*
 * Rasterises lines and checker-textured triangles into a 32-bit pixel array, and answers picks
 * with the same line code path. Points go through toCamera, the cached product of object transform
 * and view matrix, then through the camera's projection. With GW_PICK set in limits, polyline
 * measures segments against the hit region instead of drawing them; results build up from
 * clearHitCode until checkHitCode and getHitDistance read them. Triangles are tested against a
 * depth buffer that Clear resets with the pixels, while lines ignore depth and cover whatever was
 * drawn before them.
 */
#include "hostsdk/bitmap_graphics_window.h"

#include <cfloat>
#include <cmath>

#include "region_geometry.h"

using region_geometry::Vec2;

namespace {

// Gives 0x00RRGGBB, the layout of a 32-bit BI_RGB pixel. Components are clamped and rounded to
// nearest: 0.5 becomes 127.5, then 128.
DWORD PackColour(float r, float g, float b) {
    auto byte = [](float c) {
        const float clamped = c > 0 ? (c < 1 ? c : 1) : 0;  // no number is 0
        return static_cast<DWORD>(std::lround(clamped * 255.0f));
    };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

bool Finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The host's checker texture: eight squares to a unit of U and of V. The dark squares take a
// tint that grows with U (red) and with V (blue), so a picture shows which way the mapping runs.
DWORD CheckerColour(float u, float v, float light) {
    // Counted in doubles: map coordinates may be far out of the unit square.
    const double squares = std::floor(u * 8.0) + std::floor(v * 8.0);
    // fabs is needed because fmod keeps the sign: with u = -0.1 and v = 0 the sum is -1, which
    // must count as odd for the pattern to go on unbroken below zero.
    const bool dark = std::fmod(std::fabs(squares), 2.0) == 1.0;
    auto unit = [](float c) { return c < 0 ? 0.0f : (c > 1 ? 1.0f : c); };
    Point3 c(0.93f, 0.93f, 0.90f);
    if (dark) c = Point3(0.15f + 0.7f * unit(u), 0.2f, 0.15f + 0.7f * unit(v));
    return PackColour(c.x * light, c.y * light, c.z * light);
}

// The part of a camera-space polygon in front of a perspective camera's near plane.
int ClipToNear(const Point3* in, int n, Point3* inUVW, Point3* out, Point3* outUVW) {
    // Walks the edges in order, keeping each corner in front of the plane and adding a point where
    // an edge crosses it. A triangle can come out with four corners, so the output arrays need
    // room for one more than n; none are left when all lie behind.
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // Distance in front of the near plane: the camera looks down -z, so visible points have
        // negative z.
        const float di = -in[i].z - ViewCamera::kNear, dj = -in[j].z - ViewCamera::kNear;
        if (di >= 0) {
            out[count] = in[i];
            outUVW[count++] = inUVW[i];
        }
        if ((di >= 0) != (dj >= 0)) {
            // The signs differ here, so the divisor is not zero. With di = 3 and dj = -1, t is
            // 0.75, three quarters of the way to j. Map coordinates are cut at the same t.
            const float t = di / (di - dj);
            out[count] = in[i] + (in[j] - in[i]) * t;
            outUVW[count++] = inUVW[i] + (inUVW[j] - inUVW[i]) * t;
        }
    }
    return count;
}

// The visible part of a segment of the transform's coordinates, as screen points; false when
// none of it is in front of the camera.
bool ScreenSegment(const ViewCamera& camera, const Matrix3& toCamera, const Point3& a,
                   const Point3& b, Vec2& sa, Vec2& sb) {
    if (!Finite(a) || !Finite(b)) return false;
    Point3 ca = a * toCamera, cb = b * toCamera;
    if (camera.IsPerspective()) {
        const float da = -ca.z - ViewCamera::kNear, db = -cb.z - ViewCamera::kNear;
        if (da < 0 && db < 0) return false;
        // At most one end is behind by now, so only one of these two moves happens and it works
        // from the other, untouched end.
        if (da < 0) ca = ca + (cb - ca) * (da / (da - db));
        if (db < 0) cb = cb + (ca - cb) * (db / (db - da));
    }
    Point3 pa, pb;
    // A point moved onto the near plane may round to just behind it.
    if (!camera.Project(ca, pa)) camera.Project(Point3(ca.x, ca.y, -ViewCamera::kNear), pa);
    if (!camera.Project(cb, pb)) camera.Project(Point3(cb.x, cb.y, -ViewCamera::kNear), pb);
    // Screen points are whole pixels, as a click is.
    auto pixel = [](float v) { return std::fabs(v) < 1e8f ? std::nearbyint(v) : v; };
    sa = Vec2{pixel(pa.x), pixel(pa.y)};
    sb = Vec2{pixel(pb.x), pixel(pb.y)};
    // Catches overflow in the transform or projection, which the check on the input points cannot
    // see.
    return std::isfinite(sa.x) && std::isfinite(sa.y) && std::isfinite(sb.x) && std::isfinite(sb.y);
}

}  // namespace

BitmapGraphicsWindow::BitmapGraphicsWindow(int w, int h)
    : width(w > 0 ? w : 1), height(h > 0 ? h : 1) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* storage = nullptr;
    dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &storage, nullptr, 0);
    // Without a DIB the pixels live in an ordinary vector. Both layouts have the top row first and
    // no padding between rows, so y * width + x addresses either.
    if (dib && storage) {
        bits = static_cast<DWORD*>(storage);
    } else {
        dib = nullptr;
        memoryPixels.resize(static_cast<size_t>(width) * height);
        bits = memoryPixels.data();
    }
    // FLT_MAX stands for nothing drawn yet: any smaller depth wins.
    depth.assign(static_cast<size_t>(width) * height, FLT_MAX);
    camera = ViewCamera::Orthographic(Matrix3(), Point3(0, 0, 0), 0.01f, width, height);
    Clear(Point3(0, 0, 0));
}

BitmapGraphicsWindow::~BitmapGraphicsWindow() {
    if (dib) DeleteObject(dib);
}

// toCamera depends on both the camera and the transform, so each setter must rebuild it; points
// are row vectors, hence the transform comes first.
void BitmapGraphicsWindow::SetCamera(const ViewCamera& c) {
    camera = c;
    toCamera = transform * camera.ViewTM();
}

void BitmapGraphicsWindow::setTransform(const Matrix3& m) {
    transform = m;
    toCamera = transform * camera.ViewTM();
}

void BitmapGraphicsWindow::setColor(ColorType, float r, float g, float b) {
    lineColour = PackColour(r, g, b);
}

// Segment i runs from point i to the next, and es[i] and rgb[i] belong to it. Four points make
// three segments, or four when closed, the last joining point 3 to point 0.
void BitmapGraphicsWindow::polyline(int ct, Point3* xyz, Point3* rgb, int closed, int* es) {
    if (!xyz || ct < 1) return;
    const int segments = closed ? ct : ct - 1;
    // A single point is a segment of no length: it still draws, and can be hit.
    if (ct == 1) {
        if (limits & GW_PICK)
            TestSegment(xyz[0], xyz[0]);
        else
            Segment(xyz[0], xyz[0], lineColour);
        return;
    }
    for (int i = 0; i < segments; ++i) {
        if (es && es[i] == GW_EDGE_SKIP) continue;
        const Point3& a = xyz[i];
        const Point3& b = xyz[(i + 1) % ct];
        if (limits & GW_PICK) {
            TestSegment(a, b);
        } else {
            const DWORD colour = rgb ? PackColour(rgb[i].x, rgb[i].y, rgb[i].z) : lineColour;
            Segment(a, b, colour);
        }
    }
}

bool BitmapGraphicsWindow::ToScreen(const Point3& p, Point3& screen) const {
    return Finite(p) && camera.Project(p * toCamera, screen);
}

void BitmapGraphicsWindow::Segment(const Point3& a, const Point3& b, DWORD colour) {
    Vec2 sa, sb;
    if (!ScreenSegment(camera, toCamera, a, b, sa, sb)) return;
    // ScreenLine paints with lineColour, so the segment's own colour is lent to it and the set
    // colour put back.
    const DWORD saved = lineColour;
    lineColour = colour;
    ScreenLine(sa.x, sa.y, sb.x, sb.y);
    lineColour = saved;
}

void BitmapGraphicsWindow::ScreenLine(float x0, float y0, float x1, float y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    Vec2 a{x0, y0}, b{x1, y1};
    // Clipping first bounds the step count by the window size, however far off the ends lie.
    if (!region_geometry::ClipToBox(a, b, 0, 0, static_cast<float>(width - 1),
                                    static_cast<float>(height - 1)))
        return;
    // One step per pixel along the longer axis leaves no gaps: (2,3) to (10,5) takes 8 steps and
    // paints 9 pixels, y rising 0.25 a step. A line of no length takes 0 steps and paints one
    // pixel.
    const int steps =
        static_cast<int>(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y))));
    for (int i = 0; i <= steps; ++i) {
        const float t = steps ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
        const int x = static_cast<int>(std::lround(a.x + (b.x - a.x) * t));
        const int y = static_cast<int>(std::lround(a.y + (b.y - a.y) * t));
        if (x >= 0 && x < width && y >= 0 && y < height) bits[y * width + x] = lineColour;
    }
}

// The region is copied; null keeps the one set before.
void BitmapGraphicsWindow::setHitRegion(HitRegion* rgn) {
    if (rgn) region = *rgn;
}

// Call before each new pick, since the flags and the nearest distance accumulate over all segments
// tested.
void BitmapGraphicsWindow::clearHitCode() {
    hit = anyTested = anyOutside = false;
    nearest = FLT_MAX;
}

void BitmapGraphicsWindow::TestSegment(const Point3& a, const Point3& b) {
    anyTested = true;
    Vec2 sa, sb;
    if (!ScreenSegment(camera, toCamera, a, b, sa, sb)) {
        // A segment the camera cannot see is no hit, and it also spoils a window pick, which needs
        // everything inside.
        anyOutside = true;
        return;
    }
    if (region.type == POINT_RGN) {
        const Vec2 p{static_cast<float>(region.pt.x), static_cast<float>(region.pt.y)};
        const float d = region_geometry::DistanceToSegment(p, sa, sb);
        if (d <= static_cast<float>(region.epsilon)) {
            hit = true;
            nearest = std::min(nearest, d);
        }
    } else if (region.crossing) {
        if (region_geometry::SegmentTouchesArea(region, sa, sb)) hit = true;
    } else if (!region_geometry::InsideArea(region, sa) ||
               !region_geometry::InsideArea(region, sb)) {
        anyOutside = true;
    }
}

// A window hits only if something was tested and nothing fell outside, so an object that draws no
// segments is not picked.
BOOL BitmapGraphicsWindow::checkHitCode() {
    if (region.type != POINT_RGN && !region.crossing) return anyTested && !anyOutside;
    return hit;
}

// Zero can mean an exact hit, a region pick or no hit at all; checkHitCode tells them apart.
DWORD BitmapGraphicsWindow::getHitDistance() {
    return region.type == POINT_RGN && hit ? static_cast<DWORD>(std::lround(nearest)) : 0;
}

void BitmapGraphicsWindow::Clear(const Point3& rgb) {
    const DWORD c = PackColour(rgb.x, rgb.y, rgb.z);
    for (int i = 0; i < width * height; ++i) bits[i] = c;
    std::fill(depth.begin(), depth.end(), FLT_MAX);
}

void BitmapGraphicsWindow::CheckerTriangle(const Point3 xyz[3], const Point3 uvw[3]) {
    Point3 corners[3], maps[3];
    for (int i = 0; i < 3; ++i) {
        if (!Finite(xyz[i]) || !Finite(uvw[i])) return;
        corners[i] = xyz[i] * toCamera;
        maps[i] = uvw[i];
    }
    Point3 normal = CrossProd(corners[1] - corners[0], corners[2] - corners[0]);
    // A triangle without area has no normal to divide by and nothing to fill.
    if (normal.Length() == 0) return;
    normal = normal / normal.Length();
    Point3 toEye(0, 0, 1);
    if (camera.IsPerspective()) {
        // The camera sits at the origin of camera space, so the way to the eye is the centre
        // negated.
        const Point3 centre = (corners[0] + corners[1] + corners[2]) / 3.0f;
        if (centre.Length() > 0) toEye = -centre / centre.Length();
    }
    // fabs lights both sides alike. Brightness runs from 0.3 edge-on to 1 face-on; at 60 degrees
    // it is 0.3 + 0.7 * 0.5 = 0.65.
    const float light = 0.3f + 0.7f * std::fabs(DotProd(normal, toEye));

    Point3 clipped[4], clippedUVW[4];
    int n = 3;
    if (camera.IsPerspective()) {
        n = ClipToNear(corners, 3, maps, clipped, clippedUVW);
    } else {
        for (int i = 0; i < 3; ++i) {
            clipped[i] = corners[i];
            clippedUVW[i] = maps[i];
        }
    }
    Point3 screen[4];
    float invDepth[4];
    for (int i = 0; i < n; ++i) {
        if (!camera.Project(clipped[i], screen[i]))
            camera.Project(Point3(clipped[i].x, clipped[i].y, -ViewCamera::kNear), screen[i]);
        // Under perspective 1/depth, unlike depth, varies linearly across the screen, which
        // FillTriangle relies on.
        invDepth[i] = camera.IsPerspective() ? 1.0f / screen[i].z : 1.0f;
    }
    // Splits the clipped polygon into a fan around corner 0: four corners give 0-1-2 and 0-2-3.
    // With fewer than three nothing is filled.
    for (int i = 1; i + 1 < n; ++i) {
        const Point3 s[3] = {screen[0], screen[i], screen[i + 1]};
        const Point3 m[3] = {clippedUVW[0], clippedUVW[i], clippedUVW[i + 1]};
        const float w[3] = {invDepth[0], invDepth[i], invDepth[i + 1]};
        FillTriangle(s, m, w, light);
    }
}

void BitmapGraphicsWindow::FillTriangle(const Point3 s[3], const Point3 uvw[3],
                                        const float invDepth[3], float light) {
    // Twice the signed area of a, b and the pixel; the sign tells the side of the edge.
    auto edge = [](const Point3& a, const Point3& b, float px, float py) {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    };
    const float area = edge(s[0], s[1], s[2].x, s[2].y);
    if (area == 0 || !std::isfinite(area)) return;
    // The bounding box is clamped to the window while still in floats, so the loops stay within
    // the arrays and the casts within int range.
    const float minX = std::max(0.0f, std::floor(std::min({s[0].x, s[1].x, s[2].x})));
    const float maxX =
        std::min(static_cast<float>(width - 1), std::ceil(std::max({s[0].x, s[1].x, s[2].x})));
    const float minY = std::max(0.0f, std::floor(std::min({s[0].y, s[1].y, s[2].y})));
    const float maxY =
        std::min(static_cast<float>(height - 1), std::ceil(std::max({s[0].y, s[1].y, s[2].y})));
    if (minX > maxX || minY > maxY) return;
    const bool perspective = camera.IsPerspective();
    for (int y = static_cast<int>(minY); y <= static_cast<int>(maxY); ++y) {
        for (int x = static_cast<int>(minX); x <= static_cast<int>(maxX); ++x) {
            const float px = static_cast<float>(x), py = static_cast<float>(y);
            // Dividing by the signed area makes inside weights positive for either winding. For
            // (0,0), (4,0), (0,4) the area term is 16, and pixel (1,1) gets 0.5, 0.25 and 0.25.
            const float b0 = edge(s[1], s[2], px, py) / area;
            const float b1 = edge(s[2], s[0], px, py) / area;
            const float b2 = edge(s[0], s[1], px, py) / area;
            if (b0 < 0 || b1 < 0 || b2 < 0) continue;
            float z, u, v;
            if (perspective) {
                // Values are interpolated divided by depth, then multiplied back. Halfway between
                // depths 1 and 3, w is 2/3 and z is 1.5; a u going from 0 to 1 is 0.25 there, not
                // 0.5.
                const float w = b0 * invDepth[0] + b1 * invDepth[1] + b2 * invDepth[2];
                z = 1.0f / w;
                u = (b0 * uvw[0].x * invDepth[0] + b1 * uvw[1].x * invDepth[1] +
                     b2 * uvw[2].x * invDepth[2]) *
                    z;
                v = (b0 * uvw[0].y * invDepth[0] + b1 * uvw[1].y * invDepth[1] +
                     b2 * uvw[2].y * invDepth[2]) *
                    z;
            } else {
                z = b0 * s[0].z + b1 * s[1].z + b2 * s[2].z;
                u = b0 * uvw[0].x + b1 * uvw[1].x + b2 * uvw[2].x;
                v = b0 * uvw[0].y + b1 * uvw[1].y + b2 * uvw[2].y;
            }
            float& stored = depth[static_cast<size_t>(y) * width + x];
            // Written as a negation so that a NaN depth is skipped too. At equal depth the pixel
            // drawn first stays.
            if (!(z < stored)) continue;
            stored = z;
            bits[y * width + x] = CheckerColour(u, v, light);
        }
    }
}
