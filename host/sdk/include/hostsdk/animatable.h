#pragma once

#include "hostsdk/class_id.h"
#include "hostsdk/cstr.h"
#include "hostsdk/export.h"
#include "hostsdk/heap.h"

class IParamBlock2;
class IObjParam;

typedef short BlockID;

// BeginEditParams flag: the object is being created in the Create page, not edited in Modify.
constexpr ULONG BEGIN_EDIT_CREATE = 1 << 0;

// Root of every host object: identity, sub-animatables, parameter blocks and editing.
class HOSTSDK_API Animatable : public MaxHeapOperators {
public:
    Animatable() = default;
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;
    virtual ~Animatable();

    // Frees the object. Objects made by a plug-in are freed only through here.
    virtual void DeleteThis() { delete this; }
    virtual void GetClassName(CStr& s) { s = ""; }
    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() { return 0; }

    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int) { return nullptr; }
    virtual CStr SubAnimName(int) { return CStr(); }

    virtual int NumParamBlocks() { return 0; }
    virtual IParamBlock2* GetParamBlock(int) { return nullptr; }
    virtual IParamBlock2* GetParamBlockByID(BlockID) { return nullptr; }

    virtual void BeginEditParams(IObjParam*, ULONG /*flags*/, Animatable* /*prev*/) {}
    virtual void EndEditParams(IObjParam*, ULONG /*flags*/, Animatable* /*next*/) {}
};
