#pragma once

#include "hostsdk/win_types.h"

// A class's identity: two 32-bit words.
class Class_ID {
public:
    constexpr Class_ID() : a(0xFFFFFFFF), b(0xFFFFFFFF) {}
    constexpr Class_ID(ULONG aa, ULONG bb) : a(aa), b(bb) {}

    ULONG PartA() const { return a; }
    ULONG PartB() const { return b; }
    bool operator==(const Class_ID& c) const { return a == c.a && b == c.b; }
    bool operator!=(const Class_ID& c) const { return !(*this == c); }
    bool operator<(const Class_ID& c) const { return a < c.a || (a == c.a && b < c.b); }

private:
    ULONG a, b;
};

typedef ULONG SClass_ID;

// Superclass ids.
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
constexpr SClass_ID SHAPE_CLASS_ID = 0x40;
constexpr SClass_ID HELPER_CLASS_ID = 0x50;
constexpr SClass_ID BASENODE_CLASS_ID = 0x1;
constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x82;
constexpr SClass_ID OSM_CLASS_ID = 0x810;

// Class ids of the host's own object kinds.
constexpr Class_ID triObjectClassID(0x0009, 0);
constexpr Class_ID polyObjectClassID(0x5d21369a, 0x4e4a11b7);
constexpr Class_ID patchObjectClassID(0x1030, 0);
// Stands for any deformable object (the input type of a modifier that takes any geometry).
constexpr Class_ID defObjectClassID(0x1001, 0);
constexpr Class_ID mapObjectClassID(0x1002, 0);
constexpr Class_ID splineShapeClassID(0x000a, 0);
// The host's parametric plane, a primitive that is none of the mesh kinds.
constexpr Class_ID planeObjectClassID(0x7a5e0001, 0x2a41c3d5);
