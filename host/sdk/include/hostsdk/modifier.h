#pragma once

#include "hostsdk/matrix3.h"
#include "hostsdk/object.h"

// What the host tells a modifier about the object it modifies at one place in a stack.
class ModContext : public MaxHeapOperators {
public:
    Matrix3* tm = nullptr;
    Box3* box = nullptr;
    void* localData = nullptr;
};

// An object-space modifier: the host runs ModifyObject on the state that flows up a node's
// stack, and uses the channel masks and validity to know what it reads, changes and keeps.
class HOSTSDK_API Modifier : public BaseObject {
public:
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }

    virtual Interval LocalValidity(TimeValue) { return FOREVER; }
    virtual ChannelMask ChannelsUsed() = 0;
    virtual ChannelMask ChannelsChanged() = 0;
    virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
    // The kind of object the modifier takes; the host converts its input to it when needed.
    virtual Class_ID InputType() = 0;
    virtual BOOL ChangeTopology() { return TRUE; }
    virtual int GetParamBlockIndex(int) { return -1; }
};
