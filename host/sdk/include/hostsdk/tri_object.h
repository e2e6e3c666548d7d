#pragma once

#include "hostsdk/deformable_object.h"
#include "hostsdk/mesh.h"

// The host's triangle mesh object.
class HOSTSDK_API TriObject : public DeformableObject {
public:
    Mesh mesh;

    Mesh& GetMesh() { return mesh; }

    // from Animatable
    void GetClassName(CStr& s) override { s = "TriObject"; }
    Class_ID ClassID() override { return triObjectClassID; }

    // from ReferenceMaker: the geometry in a scene file
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // from ReferenceTarget
    RefTargetHandle Clone(RemapDir& remap) override;

    // from BaseObject
    const char* GetObjectName() override { return "Mesh"; }

    // from Object
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    BOOL IsSubClassOf(Class_ID classID) override { return classID == triObjectClassID; }
};

// A new, empty triangle mesh object on the host heap, or null when the heap cannot hold one.
HOSTSDK_API TriObject* CreateNewTriObject();
