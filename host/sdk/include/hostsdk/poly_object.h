#pragma once

#include "hostsdk/deformable_object.h"
#include "hostsdk/mn_mesh.h"

// The host's editable polygon object.
class HOSTSDK_API PolyObject : public DeformableObject {
public:
    MNMesh mm;

    MNMesh& GetMesh() { return mm; }

    // from Animatable
    void GetClassName(CStr& s) override { s = "PolyObject"; }
    Class_ID ClassID() override { return polyObjectClassID; }

    // from ReferenceMaker: the geometry in a scene file
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // from ReferenceTarget
    RefTargetHandle Clone(RemapDir& remap) override;

    // from BaseObject
    const char* GetObjectName() override { return "Poly"; }

    // from Object
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    BOOL IsSubClassOf(Class_ID classID) override { return classID == polyObjectClassID; }
    int CanConvertToType(Class_ID obtype) override;
    // To a triangle mesh: a new TriObject of the fanned polygons (MNMesh::OutToTri).
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;
};

// A new, empty editable polygon object on the host heap, or null when the heap cannot hold one.
HOSTSDK_API PolyObject* CreateEditablePolyObject();
