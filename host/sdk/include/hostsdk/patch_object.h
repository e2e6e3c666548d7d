#pragma once

#include "hostsdk/deformable_object.h"
#include "hostsdk/patch_mesh.h"

// The host's patch object.
class HOSTSDK_API PatchObject : public DeformableObject {
public:
    PatchMesh patch;

    // from Animatable
    void GetClassName(CStr& s) override { s = "PatchObject"; }
    Class_ID ClassID() override { return patchObjectClassID; }

    // from ReferenceMaker: the geometry in a scene file
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // from ReferenceTarget
    RefTargetHandle Clone(RemapDir& remap) override;

    // from BaseObject
    const char* GetObjectName() override { return "Patch"; }

    // from Object
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    BOOL IsSubClassOf(Class_ID classID) override { return classID == patchObjectClassID; }
    int CanConvertToType(Class_ID obtype) override;
    // To a triangle mesh: a new TriObject of the patches' corners (PatchMesh::OutToTri).
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;
};
