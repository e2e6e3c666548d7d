/*
 * Clones triangle objects with their mesh and validity, and creates new ones.
 */
#include "hostsdk/tri_object.h"

#include <new>

RefTargetHandle TriObject::Clone(RemapDir&) {
    TriObject* copy = new TriObject;
    copy->mesh = mesh;
    copy->CopyValidity(*this);
    return copy;
}

TriObject* CreateNewTriObject() {
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) TriObject;
}
