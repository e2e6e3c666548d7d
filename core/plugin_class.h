#pragma once

#include <new>

#include "core/plugin_module.h"

// What the plug-ins' classes do alike: a class descriptor, the operations of their one
// parameter block (reference 0), a new object and a copy that each come with it, and the
// rollout opened and closed.

// The class descriptor of a public class T of this plug-in: its objects come from T::New(), its
// name from the plug-in's string table.
template <class T>
class PluginClassDesc : public ClassDesc2 {
public:
    PluginClassDesc(int classNameID, SClass_ID superClassID, Class_ID classID,
                    const char* internalName)
        : classNameID(classNameID),
          superClassID(superClassID),
          classID(classID),
          internalName(internalName) {}

    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return T::New(); }
    const char* ClassName() override { return GetString(classNameID); }
    SClass_ID SuperClassID() override { return superClassID; }
    Class_ID ClassID() override { return classID; }
    const char* Category() override { return ""; }
    const char* InternalName() override { return internalName; }
    HINSTANCE HInstance() override { return hInstance; }

    // The host's rollout of obj, then its own part from makeProc() set on params; editInterface
    // is ip meanwhile. No exception goes back into the host: a rollout the host could not make
    // is left out.
    template <class MakeProc>
    void BeginEdit(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev,
                   ParamBlockDesc2& params, MakeProc makeProc) {
        editInterface = ip;
        try {
            BeginEditParams(ip, obj, flags, prev);
            // Without memory for its own part the rollout still works, with the host's controls.
            params.SetUserDlgProc(0, makeProc());
        } catch (...) {
        }
    }

    void EndEdit(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* next) {
        try {
            EndEditParams(ip, obj, flags, next);
        } catch (...) {
        }
        editInterface = nullptr;
    }

private:
    int classNameID;
    SClass_ID superClassID;
    Class_ID classID;
    const char* internalName;
};

// A plug-in class over Base whose one parameter block is its reference 0 and its one sub-anim.
// It adds no virtual operation to Base: the order of Base's own stays as it is.
template <class Base>
class WithParamBlock : public Base {
public:
    // from Animatable
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }

protected:
    IParamBlock2* pblock = nullptr;  // reference 0
};

// A new T whose constructor made its parameter block, or null when the host can make neither.
template <class T>
T* NewWithParamBlock() {
    T* object = new (std::nothrow) T;
    if (object && !object->GetParamBlock(0)) {
        object->DeleteMe();
        return nullptr;
    }
    return object;
}

// A new T (from T::New()) holding a clone of original's parameter block as reference 0, or null.
// A copy without its own block would fail at its first call: no copy is better than that one.
template <class T>
T* CloneWithParamBlock(T& original, RemapDir& remap) {
    T* copy = T::New();
    if (!copy) return nullptr;
    IParamBlock2* own = original.GetParamBlock(0);
    RefTargetHandle block = own ? own->Clone(remap) : nullptr;
    if (!block || copy->ReplaceReference(0, block, TRUE) != REF_SUCCEED ||
        copy->GetParamBlock(0) != block) {
        if (block && block->NumDependents() == 0) block->DeleteMe();
        copy->DeleteMe();
        return nullptr;
    }
    return copy;
}
