/*
 * Clones a patch object together with its validity and converts it to a triangle object, leaving
 * other target classes to DeformableObject.
 */
#include "hostsdk/patch_object.h"

#include "hostsdk/tri_object.h"

RefTargetHandle PatchObject::Clone(RemapDir&) {
    PatchObject* copy = new PatchObject;
    copy->patch = patch;
    copy->CopyValidity(*this);
    return copy;
}

int PatchObject::CanConvertToType(Class_ID obtype) {
    return obtype == triObjectClassID || DeformableObject::CanConvertToType(obtype);
}

// Each conversion to triangles makes a new object carrying this one's validity.
Object* PatchObject::ConvertToType(TimeValue t, Class_ID obtype) {
    if (obtype != triObjectClassID) return DeformableObject::ConvertToType(t, obtype);
    TriObject* tri = CreateNewTriObject();
    patch.OutToTri(tri->mesh);
    tri->CopyValidity(*this);
    return tri;
}
