/*
 * Grows an axis-aligned box around points and other boxes, starting from an inverted box that the
 * first point collapses onto itself.
 */
#pragma once

#include <cfloat>

#include "hostsdk/point3.h"

// Axis-aligned box; an empty box has its minimum above its maximum.
class Box3 {
public:
    Point3 pmin, pmax;

    Box3() { Init(); }
    Box3(const Point3& a, const Point3& b) : pmin(a), pmax(b) {}

    void Init() {
        pmin = Point3(FLT_MAX, FLT_MAX, FLT_MAX);
        pmax = Point3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    }
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    Point3 Min() const { return pmin; }
    Point3 Max() const { return pmax; }
    Point3 Center() const { return (pmin + pmax) / 2.0f; }
    Point3 Width() const { return pmax - pmin; }

    Box3& operator+=(const Point3& p) {
        // Both tests run, with no else, because the first point into an empty box must set both
        // corners.
        for (int i = 0; i < 3; ++i) {
            if (p[i] < pmin[i]) pmin[i] = p[i];
            if (p[i] > pmax[i]) pmax[i] = p[i];
        }
        return *this;
    }
    Box3& operator+=(const Box3& b) {
        // An empty box is skipped, as its FLT_MAX corners would stretch this one across the float
        // range.
        if (!b.IsEmpty()) {
            *this += b.pmin;
            *this += b.pmax;
        }
        return *this;
    }
};
