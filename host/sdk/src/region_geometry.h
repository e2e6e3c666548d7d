#pragma once

#include <algorithm>
#include <cmath>

#include "hostsdk/gfx.h"

// Plane geometry of screen points, segments and hit regions, shared by the graphics window and
// the host's picking.
namespace region_geometry {

struct Vec2 {
    float x, y;
};

// Clips the segment from a to b to the box, moving a and b onto its sides; false when nothing
// of it is inside. A point moved onto a side takes that side's coordinate exactly, so that even
// a segment of enormous length keeps its place across the box.
inline bool ClipToBox(Vec2& a, Vec2& b, float xmin, float ymin, float xmax, float ymax) {
    auto code = [&](const Vec2& p) {
        return (p.x < xmin ? 1 : 0) | (p.x > xmax ? 2 : 0) | (p.y < ymin ? 4 : 0) |
               (p.y > ymax ? 8 : 0);
    };
    int ca = code(a), cb = code(b);
    for (int round = 0; round < 8; ++round) {
        if (!(ca | cb)) return true;
        if (ca & cb) return false;
        const int out = ca ? ca : cb;
        const double ax = a.x, ay = a.y, dx = static_cast<double>(b.x) - ax,
                     dy = static_cast<double>(b.y) - ay;
        Vec2 p;
        if (out & 1) {
            p = Vec2{xmin, static_cast<float>(ay + dy * ((xmin - ax) / dx))};
        } else if (out & 2) {
            p = Vec2{xmax, static_cast<float>(ay + dy * ((xmax - ax) / dx))};
        } else if (out & 4) {
            p = Vec2{static_cast<float>(ax + dx * ((ymin - ay) / dy)), ymin};
        } else {
            p = Vec2{static_cast<float>(ax + dx * ((ymax - ay) / dy)), ymax};
        }
        if (out == ca) {
            a = p;
            ca = code(a);
        } else {
            b = p;
            cb = code(b);
        }
    }
    return !(ca | cb);
}

inline float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::min(1.0f, std::max(0.0f, t));
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

inline bool InRect(const HitRegion& r, Vec2 p) {
    return p.x >= r.rectMin.x && p.x <= r.rectMax.x && p.y >= r.rectMin.y && p.y <= r.rectMax.y;
}

inline bool InCircle(const HitRegion& r, Vec2 p) {
    const float dx = p.x - r.center.x, dy = p.y - r.center.y;
    return std::sqrt(dx * dx + dy * dy) <= static_cast<float>(r.radius);
}

// Whether a screen point lies inside a rectangle or circle region.
inline bool InsideArea(const HitRegion& r, Vec2 p) {
    return r.type == CIRCLE_RGN ? InCircle(r, p) : InRect(r, p);
}

// Whether any part of the segment lies inside a rectangle or circle region.
inline bool SegmentTouchesArea(const HitRegion& r, Vec2 a, Vec2 b) {
    if (r.type == CIRCLE_RGN) {
        const Vec2 c{static_cast<float>(r.center.x), static_cast<float>(r.center.y)};
        return DistanceToSegment(c, a, b) <= static_cast<float>(r.radius);
    }
    return ClipToBox(a, b, static_cast<float>(r.rectMin.x), static_cast<float>(r.rectMin.y),
                     static_cast<float>(r.rectMax.x), static_cast<float>(r.rectMax.y));
}

}  // namespace region_geometry
