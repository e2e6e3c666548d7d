#include "hostsdk/reference_target.h"

namespace {

void RemoveOne(Tab<ReferenceTarget*>& targets, ReferenceTarget* target) {
    for (int i = 0; i < targets.Count(); ++i) {
        if (targets[i] == target) {
            targets.Delete(i, 1);
            return;
        }
    }
}

// True when `from` refers to `to`, directly or through what it refers to.
bool RefersTo(ReferenceMaker* from, ReferenceMaker* to, int depth = 0) {
    if (from == to) return true;
    // Scenes are shallow; a chain this long is a loop already made some other way.
    if (depth > 256) return true;
    for (int i = 0; i < from->NumRefs(); ++i) {
        ReferenceTarget* next = from->GetReference(i);
        if (next && RefersTo(next, to, depth + 1)) return true;
    }
    return false;
}

}  // namespace

ReferenceMaker::~ReferenceMaker() {
    for (int i = 0; i < heldTargets.Count(); ++i) heldTargets[i]->RemoveDependent(this);
}

RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle target, BOOL delOld) {
    if (which < 0 || which >= NumRefs()) return REF_FAIL;
    ReferenceTarget* old = GetReference(which);
    if (old == target) return REF_SUCCEED;
    // A loop of references would send every change round it for ever.
    if (target && RefersTo(target, this)) return REF_FAIL;
    if (target) {
        target->AddDependent(this);
        heldTargets.Append(1, &target, 4);
    }
    SetReference(which, target);
    if (target) target->RefAdded(this);
    if (old) {
        RemoveOne(heldTargets, old);
        old->RemoveDependent(this);
        if (delOld && old->NumDependents() == 0) old->DeleteMe();
    }
    return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteReference(int which) {
    return ReplaceReference(which, nullptr);
}

void ReferenceMaker::DeleteAllRefsFromMe() {
    for (int i = 0; i < NumRefs(); ++i) DeleteReference(i);
}

void ReferenceMaker::DeleteMe() {
    DeleteAllRefsFromMe();
    DeleteThis();
}
