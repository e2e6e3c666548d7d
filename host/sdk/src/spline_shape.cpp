/*
 * Makes a new spline shape with the same knots and closed flag.
 */
#include "hostsdk/shape_object.h"

RefTargetHandle SplineShape::Clone(RemapDir&) {
    SplineShape* copy = new SplineShape;
    copy->knots = knots;
    copy->closed = closed;
    return copy;
}
