#pragma once

#include "hostsdk/class_directory.h"
#include "hostsdk/inode.h"
#include "hostsdk/param_block.h"

// A class descriptor for parameter blocks defined by the tests themselves.
class TestClassDesc : public ClassDesc2 {
public:
    explicit TestClassDesc(const char* name, ULONG id) : name(name), id(id) {}
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return nullptr; }
    const char* ClassName() override { return name; }
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7e570000, id); }
    const char* Category() override { return ""; }

private:
    const char* name;
    ULONG id;
};

// An owner of one auto-constructed block (reference 0) and of one node kept for its block
// (reference 1), that records the change messages it gets.
class BlockOwner : public ReferenceTarget {
public:
    explicit BlockOwner(ClassDesc2& cd) { cd.MakeAutoParamBlocks(this); }

    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override {
        return i == 0 ? static_cast<RefTargetHandle>(block) : i == 1 ? node : nullptr;
    }
    void SetReference(int i, RefTargetHandle t) override {
        if (i == 0) block = static_cast<IParamBlock2*>(t);
        if (i == 1) node = static_cast<INode*>(t);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        if (m == REFMSG_CHANGE) ++changes;
        return REF_SUCCEED;
    }

    IParamBlock2* block = nullptr;
    INode* node = nullptr;
    int changes = 0;
};
