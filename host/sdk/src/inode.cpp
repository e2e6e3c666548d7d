/*
 * Holds a scene node's transform, its object offset and a cached result of its object pipeline.
 * Changes to the transform or offset are announced to dependents, while changes to the object or
 * modifiers drop the cached result. The next evaluation then rebuilds it.
 */
#include "hostsdk/inode.h"

#include "hostsdk/modifier.h"

INode::INode() = default;

INode::~INode() {
    Detach();
    for (int i = 0; i < children.Count(); ++i) children[i]->parent = nullptr;
    InvalidateWorldState();
}

Matrix3 INode::GetNodeTM(TimeValue, Interval*) {
    return tm;
}

void INode::SetNodeTM(TimeValue, Matrix3& m) {
    tm = m;
    NotifyTransformChanged();
}

void INode::SetObjOffsetPos(const Point3& p) {
    offsetPos = p;
    NotifyTransformChanged();
}

void INode::SetObjOffsetRot(const Matrix3& rotation) {
    offsetRot = rotation;
    offsetRot.NoTrans();
    NotifyTransformChanged();
}

void INode::SetObjOffsetScale(const Point3& s) {
    offsetScale = s;
    NotifyTransformChanged();
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid) {
    // Factors apply from left to right: with scale 2 and offset 5 along x, a point at x = 1 goes
    // to 7 before the node's own transform.
    return ScaleMatrix(offsetScale) * offsetRot * TransMatrix(offsetPos) * GetNodeTM(t, valid);
}

Matrix3 INode::GetObjTMAfterWSM(TimeValue t, Interval* valid) {
    return GetObjectTM(t, valid);
}

// The reference is to the node's own cache, so it holds only until the next invalidation.
const ObjectState& INode::EvalWorldState(TimeValue t, BOOL evalHidden) {
    static const ObjectState nothing;
    if (hidden && !evalHidden) return nothing;
    if (worldState.obj && worldValid.InInterval(t)) return worldState;
    InvalidateWorldState();
    worldState = EvaluatePipeline(t);
    if (worldState.obj) worldValid = worldState.obj->ObjectValidity(t);
    return worldState;
}

void INode::InvalidateWorldState() {
    // The pipeline may give back the base object itself, which the cache must not delete.
    if (worldState.obj && worldState.obj != object) worldState.obj->DeleteThis();
    worldState = ObjectState();
    worldValid = NEVER;
}

void INode::NotifyTransformChanged() {
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

RefTargetHandle INode::GetReference(int i) {
    if (i == 0) return object;
    if (i >= 1 && i <= NumModifiers()) return modifiers[i - 1];
    return nullptr;
}

void INode::SetReference(int i, RefTargetHandle target) {
    if (i < 0 || i > NumModifiers()) return;
    // Must come before object changes, since the cache is compared with the old object to decide
    // whether to delete it.
    InvalidateWorldState();
    if (i == 0)
        object = static_cast<Object*>(target);
    else
        modifiers[i - 1] = static_cast<Modifier*>(target);
}

RefResult INode::NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) {
    if (message == REFMSG_CHANGE || message == REFMSG_TARGET_DELETED) InvalidateWorldState();
    return REF_SUCCEED;
}
