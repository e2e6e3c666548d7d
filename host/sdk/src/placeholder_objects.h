#pragma once

#include <cstdint>
#include <vector>

#include "hostsdk/modifier.h"

// What a scene file held of an object whose class no loaded plug-in provides: its identity, its
// references (kept as references, so what it points at stays linked) and its data chunk as
// chunks and bytes, written back unchanged when the scene is saved again.
struct SavedChunk {
    USHORT id = 0;
    bool container = false;
    std::vector<uint8_t> data;       // a leaf's bytes
    std::vector<SavedChunk> chunks;  // a container's chunks
};

class PlaceholderState {
public:
    PlaceholderState(SClass_ID sclass, Class_ID id, int numRefs)
        : sclass(sclass), id(id), refs(static_cast<size_t>(numRefs), nullptr) {}

    IOResult Save(ISave* isave) const;
    IOResult Load(ILoad* iload);
    void Name(CStr& s) const;

    SClass_ID sclass;
    Class_ID id;
    std::vector<RefTargetHandle> refs;
    SavedChunk data;
};

// The class id every placeholder answers with, whatever class it stands in for: a check by
// class id (and the casts that follow one) must never take it for that class. No plug-in's
// class has it.
constexpr Class_ID kPlaceholderClassID(0x4d495353, 0x494e4721);

// What the scene's writer asks of a placeholder: the class it was saved as.
class SavedClass {
public:
    virtual const PlaceholderState& Saved() const = 0;

protected:
    ~SavedClass() = default;
};

// Stands in for the object or modifier in the scene: it shows nothing and changes nothing. It
// keeps the saved superclass, so that it sits where the saved object sat (a node's object or a
// modifier), but it is no kind of geometry and converts to none.
template <class Base>
class Placeholder : public Base, public SavedClass {
public:
    Placeholder(SClass_ID sclass, Class_ID id, int numRefs) : state(sclass, id, numRefs) {}

    const PlaceholderState& Saved() const override { return state; }

    // from Animatable
    void GetClassName(CStr& s) override { state.Name(s); }
    SClass_ID SuperClassID() override { return state.sclass; }
    Class_ID ClassID() override { return kPlaceholderClassID; }

    // from ReferenceMaker
    int NumRefs() override { return static_cast<int>(state.refs.size()); }
    RefTargetHandle GetReference(int i) override {
        return i >= 0 && i < NumRefs() ? state.refs[static_cast<size_t>(i)] : nullptr;
    }
    void SetReference(int i, RefTargetHandle target) override {
        if (i >= 0 && i < NumRefs()) state.refs[static_cast<size_t>(i)] = target;
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    IOResult Save(ISave* isave) override { return state.Save(isave); }
    IOResult Load(ILoad* iload) override { return state.Load(iload); }

    // from BaseObject
    const char* GetObjectName() override { return "Missing"; }

protected:
    PlaceholderState state;
};

class PlaceholderObject : public Placeholder<Object> {
public:
    using Placeholder::Placeholder;
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    int CanConvertToType(Class_ID) override { return 0; }
    Object* ConvertToType(TimeValue, Class_ID) override { return nullptr; }
    BOOL IsSubClassOf(Class_ID) override { return FALSE; }
};

// Passes the object up the stack as it came.
class PlaceholderModifier : public Placeholder<Modifier> {
public:
    using Placeholder::Placeholder;
    ChannelMask ChannelsUsed() override { return 0; }
    ChannelMask ChannelsChanged() override { return 0; }
    void ModifyObject(TimeValue, ModContext&, ObjectState*, INode*) override {}
    Class_ID InputType() override { return defObjectClassID; }
};
