/*
 * Turns a hit type and its points into a hit region: opposite corners in either order give a box,
 * a centre and a rim point give a circle, and other types keep p[0].
 */
#include <algorithm>
#include <cmath>

#include "hostsdk/gfx.h"

void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p) {
    hr = HitRegion();
    hr.crossing = crossing;
    hr.epsilon = epsilon;
    switch (type) {
        case HITTYPE_BOX:
            hr.type = RECT_RGN;
            hr.rectMin = IPoint2(std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y));
            hr.rectMax = IPoint2(std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y));
            break;
        case HITTYPE_CIRCLE: {
            hr.type = CIRCLE_RGN;
            hr.center = p[0];
            const double dx = static_cast<double>(p[1].x) - p[0].x;
            const double dy = static_cast<double>(p[1].y) - p[0].y;
            // Adding 0.5 rounds to nearest: offsets 3 and 4 give 5.5, stored as 5.
            hr.radius =
                static_cast<int>(std::min(std::sqrt(dx * dx + dy * dy) + 0.5, 2147483647.0));
            break;
        }
        default:
            hr.type = POINT_RGN;
            hr.pt = p[0];
            break;
    }
}
