#pragma once

#include "hostsdk/reference_maker.h"

class RemapDir;

// Something others refer to. It keeps the list of its dependents and sends them its changes.
class HOSTSDK_API ReferenceTarget : public ReferenceMaker {
public:
    ~ReferenceTarget() override;

    BOOL IsRefTarget() override { return TRUE; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

    // A copy of this target; what it refers to is mapped through remap.
    virtual RefTargetHandle Clone(RemapDir& remap);
    // Called when `maker` has made a reference to this target.
    virtual void RefAdded(RefMakerHandle) {}

    // Sends message to the dependents (those of superclass sclass, or all with NOTIFY_ALL).
    // With propagate, a dependent that answers REF_SUCCEED passes the message on to its own
    // dependents; any other answer stops it there.
    RefResult NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                               SClass_ID sclass = NOTIFY_ALL, BOOL propagate = TRUE,
                               RefTargetHandle hTarg = nullptr);

    int NumDependents() const { return dependents.Count(); }
    ReferenceMaker* GetDependent(int i) { return dependents[i]; }

    // Deletes the target: its dependents get REFMSG_TARGET_DELETED and then lose every
    // reference to it; then it drops its own references and is freed.
    void DeleteMe() override;

private:
    friend class ReferenceMaker;
    void AddDependent(ReferenceMaker* maker);
    void RemoveDependent(ReferenceMaker* maker);

    Tab<ReferenceMaker*> dependents;
};

// Maps originals to their copies during a Clone, so that a target met twice is cloned once.
class HOSTSDK_API RemapDir : public MaxHeapOperators {
public:
    virtual ~RemapDir() = default;
    virtual RefTargetHandle FindMapping(RefTargetHandle from) = 0;
    virtual void AddEntry(RefTargetHandle from, RefTargetHandle to) = 0;
    // The copy of oldTarget: the one made before in this directory, else a new Clone.
    virtual RefTargetHandle CloneRef(RefTargetHandle oldTarget) = 0;
    virtual void DeleteThis() = 0;
};

HOSTSDK_API RemapDir* NewRemapDir();
// Clones root and everything it refers to that a Clone asks for, through one directory.
HOSTSDK_API RefTargetHandle CloneRefHierarchy(RefTargetHandle root);
