#pragma once

#include "hostsdk/mesh.h"
#include "hostsdk/object.h"

// The host's parametric plane: a grid of width (x) by length (y) cells, centred on the origin.
// It is none of the mesh kinds and turns into a triangle mesh when asked. Its sizes are plain
// values: the stand-in does not animate them.
class HOSTSDK_API PlaneObject : public GeomObject {
public:
    float GetWidth() const { return width; }
    float GetLength() const { return length; }
    int GetWidthSegs() const { return widthSegs; }
    int GetLengthSegs() const { return lengthSegs; }
    MtlID GetMaterial() const { return material; }
    // Each set tells the dependents of a change of geometry and topology. Counts below 1
    // become 1.
    void SetSize(float w, float l);
    void SetSegments(int ws, int ls);
    // The material id of every face.
    void SetMaterial(MtlID id);

    // The grid as triangles: vertices row by row from -length / 2, each row from -width / 2;
    // two triangles per cell, cells in the same order.
    void BuildMesh(Mesh& out) const;

    // from Animatable
    void GetClassName(CStr& s) override { s = "Plane"; }
    Class_ID ClassID() override { return planeObjectClassID; }

    // from ReferenceMaker: the sizes in a scene file
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // from ReferenceTarget
    RefTargetHandle Clone(RemapDir& remap) override;

    // from BaseObject
    const char* GetObjectName() override { return "Plane"; }

    // from Object
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    int CanConvertToType(Class_ID obtype) override;
    // To a triangle mesh: a new TriObject of BuildMesh.
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;

private:
    void NotifyChanged();

    float width = 10.0f;
    float length = 10.0f;
    int widthSegs = 1;
    int lengthSegs = 1;
    MtlID material = 0;
};
