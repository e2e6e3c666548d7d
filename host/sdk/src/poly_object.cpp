/*
 * Clones a polygon object with its validity and converts it to a new triangle object through the
 * mesh's OutToTri; DeformableObject answers for other classes.
 */
#include "hostsdk/poly_object.h"

#include <new>

#include "hostsdk/tri_object.h"

RefTargetHandle PolyObject::Clone(RemapDir&) {
    PolyObject* copy = new PolyObject;
    copy->mm = mm;
    copy->CopyValidity(*this);
    return copy;
}

int PolyObject::CanConvertToType(Class_ID obtype) {
    return obtype == triObjectClassID || DeformableObject::CanConvertToType(obtype);
}

Object* PolyObject::ConvertToType(TimeValue t, Class_ID obtype) {
    if (obtype != triObjectClassID) return DeformableObject::ConvertToType(t, obtype);
    TriObject* tri = CreateNewTriObject();
    mm.OutToTri(tri->mesh);
    tri->CopyValidity(*this);
    return tri;
}

// Gives null when there is no memory for the object, so callers must test the result.
PolyObject* CreateEditablePolyObject() {
    return new (std::nothrow) PolyObject;
}
