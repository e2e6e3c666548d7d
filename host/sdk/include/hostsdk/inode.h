#pragma once

#include "hostsdk/matrix3.h"
#include "hostsdk/object.h"

// A scene node: a name, a transform and a reference to the object it shows.
class HOSTSDK_API INode : public ReferenceTarget {
public:
    INode();
    ~INode() override;

    const char* GetName() { return name.data(); }
    void SetName(const char* s) { name = s; }

    // The object the node refers to (reference 0), or null.
    Object* GetObjectRef() { return object; }
    void SetObjectRef(Object* obj) { ReplaceReference(0, obj); }

    // The node's transform. No controllers stand behind it: it holds one matrix for all times.
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
    void SetNodeTM(TimeValue t, const Matrix3& tm);

    int Selected() { return selected; }
    int IsFrozen() { return frozen; }
    void SetFrozen(int on) { frozen = on; }
    int IsHidden() { return hidden; }
    void SetHidden(int on) { hidden = on; }

    // from Animatable
    void GetClassName(CStr& s) override { s = "Node"; }
    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }

    // from ReferenceMaker
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message) override;

private:
    friend class CoreInterface;
    CStr name;
    Object* object = nullptr;
    Matrix3 tm;
    int selected = 0;
    int frozen = 0;
    int hidden = 0;
};
