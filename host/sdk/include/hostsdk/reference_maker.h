#pragma once

#include "hostsdk/animatable.h"
#include "hostsdk/interval.h"
#include "hostsdk/ref_messages.h"
#include "hostsdk/scene_io.h"
#include "hostsdk/tab.h"

class ReferenceTarget;
typedef ReferenceTarget* RefTargetHandle;
typedef class ReferenceMaker* RefMakerHandle;

// Something that refers to reference targets. The maker keeps its references in its own fields
// (GetReference / SetReference); the host keeps the dependents lists in step through
// ReplaceReference and sends the maker the targets' messages through NotifyRefChanged.
class HOSTSDK_API ReferenceMaker : public Animatable {
public:
    ~ReferenceMaker() override;

    virtual int NumRefs() { return 0; }
    virtual RefTargetHandle GetReference(int) { return nullptr; }
    // Stores a reference in the maker's own field. Called by the host; makers and users go
    // through ReplaceReference so that the target learns of its new dependent.
    virtual void SetReference(int, RefTargetHandle) {}

    virtual RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                                       RefMessage message) = 0;
    virtual BOOL IsRefTarget() { return FALSE; }

    // The maker's own data in a scene file, inside the chunk the host opened for it. The host
    // saves and restores the references itself; by default a maker has nothing else to keep.
    virtual IOResult Save(ISave*) { return IO_OK; }
    virtual IOResult Load(ILoad*) { return IO_OK; }

    // Makes `target` reference `which`. The old target loses this dependent; with delOld it
    // is deleted when no dependent is left. Refused (REF_FAIL) when target already refers to
    // this maker, directly or not: the loop would never settle.
    RefResult ReplaceReference(int which, RefTargetHandle target, BOOL delOld = TRUE);
    // Drops reference `which`; a target left without dependents is deleted.
    RefResult DeleteReference(int which);
    void DeleteAllRefsFromMe();
    // The host's way to delete a maker: drops its references, then DeleteThis.
    virtual void DeleteMe();

private:
    friend class ReferenceTarget;
    // Every target this maker has a reference to, once per reference, kept by the host so
    // that a maker freed by DeleteThis leaves no dangling dependent behind.
    Tab<ReferenceTarget*> heldTargets;
};
