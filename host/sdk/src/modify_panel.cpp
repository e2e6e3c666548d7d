#include "hostsdk/modify_panel.h"

#include "command_panel.h"
#include "hostsdk/core_interface.h"

namespace {

// Holds the edited node (reference 0) and thing (reference 1) and hears when either goes.
class EditedThing : public ReferenceMaker {
public:
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override {
        return i == 0 ? static_cast<RefTargetHandle>(node) : i == 1 ? thing : nullptr;
    }
    void SetReference(int i, RefTargetHandle target) override {
        if (i == 0) node = static_cast<INode*>(target);
        if (i == 1) thing = static_cast<BaseObject*>(target);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle target, PartID&,
                               RefMessage message) override {
        // A thing being deleted must not be deleted again by its last reference going.
        if (message == REFMSG_TARGET_DELETED && target && (target == node || target == thing))
            Switch(nullptr, nullptr, target != thing);
        return REF_SUCCEED;
    }

    void Switch(INode* newNode, BaseObject* newThing, bool freeUnheld = true) {
        BaseObject* previous = thing;
        if (newThing == previous && newNode == node) return;
        if (previous && newThing != previous)
            previous->EndEditParams(GetEditInterface(), 0, newThing);
        ReplaceReference(0, newNode, FALSE);
        if (newThing == previous) return;
        ReplaceReference(1, newThing, FALSE);
        if (newThing) newThing->BeginEditParams(GetEditInterface(), 0, previous);
        // Its node keeps a thing alive; one that only the panel kept goes once the next one
        // has been told what came before it.
        if (freeUnheld && previous && previous->NumDependents() == 0) previous->DeleteMe();
    }

    INode* node = nullptr;
    BaseObject* thing = nullptr;
};

// Refers to a node for a moment, to hear whether it goes meanwhile.
class NodeGuard : public ReferenceMaker {
public:
    explicit NodeGuard(INode* n) { ReplaceReference(0, n, FALSE); }
    ~NodeGuard() override { ReplaceReference(0, nullptr, FALSE); }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return node; }
    void SetReference(int, RefTargetHandle target) override { node = static_cast<INode*>(target); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) override {
        if (message == REFMSG_TARGET_DELETED) gone = true;
        return REF_SUCCEED;
    }

    bool gone = false;

private:
    INode* node = nullptr;
};

EditedThing& Edited() {
    // Never destroyed: at exit the scene may hold objects of plug-ins already unloaded.
    static EditedThing* edited = new EditedThing;
    return *edited;
}

}  // namespace

void ModifyPanel::Edit(INode* node, BaseObject* thing) {
    if (thing) {
        // The Modify page takes the panel from the Create page, which gives up its creation:
        // the node being created, if that is what is to be edited, goes with it.
        NodeGuard guard(node);
        command_panel::OpenPage(command_panel::Page::Modify, &ModifyPanel::Close);
        if (guard.gone) {
            node = nullptr;
            thing = nullptr;
        }
    }
    Edited().Switch(node, thing);
    if (!thing) command_panel::LeavePage(command_panel::Page::Modify);
}

BaseObject* ModifyPanel::Current() {
    return Edited().thing;
}

INode* ModifyPanel::CurrentNode() {
    return Edited().node;
}
