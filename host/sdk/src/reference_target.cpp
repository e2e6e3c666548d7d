#include "hostsdk/reference_target.h"

ReferenceTarget::~ReferenceTarget() {
    for (int i = 0; i < dependents.Count(); ++i) {
        Tab<ReferenceTarget*>& held = dependents[i]->heldTargets;
        for (int j = held.Count() - 1; j >= 0; --j)
            if (held[j] == this) held.Delete(j, 1);
    }
}

RefTargetHandle ReferenceTarget::Clone(RemapDir&) {
    return nullptr;
}

void ReferenceTarget::AddDependent(ReferenceMaker* maker) {
    dependents.Append(1, &maker, 4);
}

void ReferenceTarget::RemoveDependent(ReferenceMaker* maker) {
    for (int i = 0; i < dependents.Count(); ++i) {
        if (dependents[i] == maker) {
            dependents.Delete(i, 1);
            return;
        }
    }
}

RefResult ReferenceTarget::NotifyDependents(const Interval& changeInt, PartID partID,
                                            RefMessage message, SClass_ID sclass, BOOL propagate,
                                            RefTargetHandle hTarg) {
    // Handlers may add or drop references while they run; walk a snapshot, and skip any
    // dependent that has left the list meanwhile. A maker that holds several references to
    // this target hears of it once.
    Tab<ReferenceMaker*> snapshot = dependents;
    for (int i = 0; i < snapshot.Count(); ++i) {
        ReferenceMaker* maker = snapshot[i];
        bool seenBefore = false;
        for (int j = 0; j < i && !seenBefore; ++j) seenBefore = snapshot[j] == maker;
        if (seenBefore) continue;
        bool stillDependent = false;
        for (int j = 0; j < dependents.Count() && !stillDependent; ++j)
            stillDependent = dependents[j] == maker;
        if (!stillDependent) continue;
        if (hTarg && maker != hTarg) continue;
        if (sclass != NOTIFY_ALL && maker->SuperClassID() != sclass) continue;
        PartID part = partID;
        const RefResult r = maker->NotifyRefChanged(changeInt, this, part, message);
        if (r == REF_SUCCEED && propagate && maker->IsRefTarget())
            static_cast<ReferenceTarget*>(maker)->NotifyDependents(changeInt, part, message, sclass,
                                                                   propagate);
    }
    return REF_SUCCEED;
}

void ReferenceTarget::DeleteMe() {
    // Deletion is told once, to the direct dependents only: passed on, it would read to their
    // own dependents as if they had lost a target.
    NotifyDependents(FOREVER, PART_ALL, REFMSG_TARGET_DELETED, NOTIFY_ALL, FALSE);
    while (dependents.Count() > 0) {
        ReferenceMaker* maker = dependents[0];
        for (int i = 0; i < maker->NumRefs(); ++i)
            if (maker->GetReference(i) == this) maker->SetReference(i, nullptr);
        for (int j = maker->heldTargets.Count() - 1; j >= 0; --j)
            if (maker->heldTargets[j] == this) maker->heldTargets.Delete(j, 1);
        dependents.Delete(0, 1);
    }
    ReferenceMaker::DeleteMe();
}
