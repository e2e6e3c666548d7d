#pragma once

#include "hostsdk/export.h"
#include "hostsdk/ipoint2.h"
#include "hostsdk/matrix3.h"
#include "hostsdk/win_types.h"

// Render limits of a graphics window, as bits.
constexpr DWORD GW_WIREFRAME = 0x1;
constexpr DWORD GW_ILLUM = 0x2;
// Polylines are tested against the hit region instead of being drawn.
constexpr DWORD GW_PICK = 0x1000;

// Kinds of hit region.
constexpr int POINT_RGN = 1;
constexpr int RECT_RGN = 2;
constexpr int CIRCLE_RGN = 3;

// Hit types the host passes to HitTest; MakeHitRegion turns each into its region.
constexpr int HITTYPE_POINT = 1;
constexpr int HITTYPE_BOX = 2;
constexpr int HITTYPE_CIRCLE = 3;

// Edge state of a polyline segment: a skipped segment is neither drawn nor tested.
constexpr int GW_EDGE_SKIP = 0;
constexpr int GW_EDGE_VIS = 1;

enum ColorType { LINE_COLOR };

// Where a pick looks, in screen pixels. A point region hits what passes within epsilon pixels
// of its point; a rectangle or circle region with crossing set hits what any part of lies
// inside it, and without crossing (a window) only what lies inside it entirely.
struct HitRegion {
    int type = POINT_RGN;
    int crossing = 0;
    int epsilon = 0;
    IPoint2 pt;                // POINT_RGN
    IPoint2 rectMin, rectMax;  // RECT_RGN, corners in any order made min and max
    IPoint2 center;            // CIRCLE_RGN
    int radius = 0;
};

// The region for a hit type: p[0] is the point of a point pick, p[0] and p[1] the opposite
// corners of a box, the centre and a point on the rim of a circle. Any other type is a point.
HOSTSDK_API void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p);

// How a view draws: lines through the view's camera with the window's transform, and, in pick
// mode, the test of those lines against a hit region.
class GraphicsWindow {
public:
    virtual ~GraphicsWindow() = default;

    // The transform from the coordinates of what is drawn next to world coordinates.
    virtual void setTransform(const Matrix3& m) = 0;
    // Components from 0 to 1.
    virtual void setColor(ColorType t, float r, float g, float b) = 0;

    // Segments between ct points. rgb, when given, colours each segment by its first point;
    // closed adds the segment back to the first point; es, when given, holds one edge state
    // per segment. In pick mode the segments are tested against the hit region instead.
    virtual void polyline(int ct, Point3* xyz, Point3* rgb, int closed, int* es) = 0;

    virtual DWORD getRndLimits() = 0;
    virtual void setRndLimits(DWORD limits) = 0;

    // The region that pick mode tests against; the window keeps a copy.
    virtual void setHitRegion(HitRegion* rgn) = 0;
    virtual void clearHitCode() = 0;
    // Whether what was tested since clearHitCode hits the region.
    virtual BOOL checkHitCode() = 0;
    // For a point region, the distance in pixels of the nearest hit; 0 for other regions.
    virtual DWORD getHitDistance() = 0;
};
