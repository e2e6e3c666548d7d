#pragma once

#include "frame/tavrin_object.h"

// Creates a frame with one drag in a view: the press fixes one corner, the drag and the
// release the opposite one. The plug-in has one instance; GetCreateMouseCallBack binds it to
// the frame being created.
class TavrinCreateCallBack : public CreateMouseCallBack {
public:
    TavrinObject* frame = nullptr;
    Point3 firstPoint = Point3(0, 0, 0);  // the snapped press, in construction-plane coordinates

    int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override;
};
