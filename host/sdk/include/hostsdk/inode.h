#pragma once

#include "hostsdk/matrix3.h"
#include "hostsdk/object.h"

class Modifier;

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
    void SetNodeTM(TimeValue t, Matrix3& tm);

    // The object offset places the object in the node's space: scale, then rotation, then
    // position. The rotation is kept as a matrix: the stand-in has no quaternion type.
    Point3 GetObjOffsetPos() { return offsetPos; }
    Matrix3 GetObjOffsetRot() { return offsetRot; }
    Point3 GetObjOffsetScale() { return offsetScale; }
    void SetObjOffsetPos(const Point3& p);
    void SetObjOffsetRot(const Matrix3& rotation);
    void SetObjOffsetScale(const Point3& s);
    // The object offset, then the node's transform.
    Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr);
    // This host has no space warps, so this is the object transform.
    Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr);

    // The state at the top of the node's pipeline at t. It is cached with its validity and
    // evaluated again after t leaves that validity or what the node refers to changes. A hidden
    // node evaluated without evalHidden gives an empty state. The reference stays good until
    // the next evaluation or change.
    const ObjectState& EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

    // The node's modifier stack, bottom (0) to top. The modifiers are the node's references
    // 1 and up; they work on a copy of the object's state, in order, at every evaluation.
    int NumModifiers() { return modifiers.Count(); }
    Modifier* GetModifier(int i);
    // Puts a modifier on top of the stack.
    void AddModifier(Modifier* mod);

    // The node's place in the scene's hierarchy. The stand-in keeps the links only: a child's
    // transform does not follow its parent's.
    INode* GetParentNode() { return parent; }
    int NumberOfChildren() { return children.Count(); }
    INode* GetChildNode(int i);
    // Makes child the last child of this node, taking it from its parent first. Refused
    // (false, nothing changed) when child is this node or one of its ancestors.
    bool AttachChild(INode* child);
    // Takes the node from its parent; a deleted node's children are left without one.
    void Detach();

    int Selected() { return selected; }
    int IsFrozen() { return frozen; }
    void SetFrozen(int on) { frozen = on; }
    int IsHidden() { return hidden; }
    void SetHidden(int on) { hidden = on; }
    // The colour the host draws the node's wireframe in (RGB), unless its object draws itself.
    DWORD GetWireColor() { return wireColor; }
    void SetWireColor(DWORD rgb) { wireColor = rgb; }

    // from Animatable
    void GetClassName(CStr& s) override { s = "Node"; }
    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }

    // from ReferenceMaker
    int NumRefs() override { return 1 + NumModifiers(); }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message) override;
    // Name, transforms, states, stack size and children (node_io.cpp).
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

private:
    friend class CoreInterface;

    // Runs the pipeline at t: today the base object's own state, as the node has no
    // modifiers. A stack evaluates bottom to top on a copy of that state, which the node then
    // owns.
    ObjectState EvaluatePipeline(TimeValue t);
    // Drops the cached state, freeing its object when the node owns it (any object but the
    // base object itself).
    void InvalidateWorldState();
    void NotifyTransformChanged();

    CStr name;
    Object* object = nullptr;
    Tab<Modifier*> modifiers;
    INode* parent = nullptr;
    Tab<INode*> children;
    Matrix3 tm;
    Point3 offsetPos = Point3(0, 0, 0);
    Matrix3 offsetRot;
    Point3 offsetScale = Point3(1, 1, 1);
    ObjectState worldState;
    Interval worldValid;
    int selected = 0;
    int frozen = 0;
    int hidden = 0;
    DWORD wireColor = 0x00B0B0B0;
};
