#pragma once

#include "hostsdk/animatable.h"
#include "hostsdk/tab.h"

class IObjParam;
class ParamBlockDesc2;
class ReferenceMaker;

// What a plug-in tells the host about one of its classes, and how the host makes instances.
class HOSTSDK_API ClassDesc {
public:
    virtual ~ClassDesc() = default;
    virtual int IsPublic() = 0;
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
    virtual const char* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }
    virtual int NumParamBlockDescs() { return 0; }
    virtual ParamBlockDesc2* GetParamBlockDesc(int) { return nullptr; }
};

// A class descriptor that owns parameter block descriptors: the host builds and edits the
// blocks of its instances from them.
class HOSTSDK_API ClassDesc2 : public ClassDesc {
public:
    int NumParamBlockDescs() override { return pbDescs.Count(); }
    ParamBlockDesc2* GetParamBlockDesc(int i) override {
        return i >= 0 && i < pbDescs.Count() ? pbDescs[i] : nullptr;
    }
    ParamBlockDesc2* GetParamBlockDescByID(BlockID id);
    // Called by each ParamBlockDesc2 constructed with this descriptor.
    void AddParamBlockDesc(ParamBlockDesc2* pbd);
    // Called by a ParamBlockDesc2 as it is destroyed.
    void RemoveParamBlockDesc(ParamBlockDesc2* pbd);

    // Builds the blocks of every auto-construct descriptor and installs each as the owner's
    // reference of the descriptor's reference number.
    virtual void MakeAutoParamBlocks(ReferenceMaker* owner);

    // Open and close the command panel rollouts of an edited object's auto-UI blocks.
    virtual void BeginEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev);
    virtual void EndEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* next);

private:
    Tab<ParamBlockDesc2*> pbDescs;
};
