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

}  // namespace

ReferenceMaker::~ReferenceMaker() {
    for (int i = 0; i < heldTargets.Count(); ++i) heldTargets[i]->RemoveDependent(this);
}

RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle target, BOOL delOld) {
    if (which < 0 || which >= NumRefs()) return REF_FAIL;
    ReferenceTarget* old = GetReference(which);
    if (old == target) return REF_SUCCEED;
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

RefResult ReferenceMaker::DeleteReference(int which) { return ReplaceReference(which, nullptr); }

void ReferenceMaker::DeleteAllRefsFromMe() {
    for (int i = 0; i < NumRefs(); ++i) DeleteReference(i);
}

void ReferenceMaker::DeleteMe() {
    DeleteAllRefsFromMe();
    DeleteThis();
}
