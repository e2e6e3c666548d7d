#include "hostsdk/tri_object.h"

RefTargetHandle TriObject::Clone(RemapDir&) {
    TriObject* copy = new TriObject;
    copy->mesh = mesh;
    copy->CopyValidity(*this);
    return copy;
}

TriObject* CreateNewTriObject() {
    return new TriObject;
}
