#pragma once

#include "hostsdk/object.h"
#include "hostsdk/tab.h"

// An object that is a set of lines, not a surface.
class HOSTSDK_API ShapeObject : public Object {
public:
    SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
};

// The host's spline shape: one line through its knots. The stand-in keeps straight segments
// between knots, no curve handles.
class HOSTSDK_API SplineShape : public ShapeObject {
public:
    Tab<Point3> knots;
    BOOL closed = FALSE;

    // from Animatable
    void GetClassName(CStr& s) override { s = "SplineShape"; }
    Class_ID ClassID() override { return splineShapeClassID; }

    // from ReferenceMaker: the knots in a scene file
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // from ReferenceTarget
    RefTargetHandle Clone(RemapDir& remap) override;

    // from BaseObject
    const char* GetObjectName() override { return "Line"; }

    // from Object
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
};
