#pragma once

#include "hostsdk/box3.h"
#include "hostsdk/ipoint2.h"
#include "hostsdk/reference_target.h"

class INode;
class ViewExp;
class CreateMouseCallBack;
class Object;

// Channels of an object's state, by number; channel n is the change part 1 << n.
enum ObjectChannel {
    TOPO_CHAN_NUM = 0,
    GEOM_CHAN_NUM = 1,
    TEXMAP_CHAN_NUM = 2,
    MTL_CHAN_NUM = 3,
    SELECT_CHAN_NUM = 4,
    SUBSEL_TYPE_CHAN_NUM = 5,
    DISP_ATTRIB_CHAN_NUM = 6,
    VERT_COLOR_CHAN_NUM = 7,
    NUM_OBJ_CHANS = 8,
};

// What evaluating an object gives: the object that stands for its state at a time.
class ObjectState {
public:
    ObjectState() = default;
    explicit ObjectState(Object* o) : obj(o) {}
    Object* obj = nullptr;
};

// An object that can sit in a scene and be edited: drawing, picking, bounds and creation.
// The defaults draw nothing, hit nothing and have no extent.
class HOSTSDK_API BaseObject : public ReferenceTarget {
public:
    virtual int Display(TimeValue, INode*, ViewExp*, int /*flags*/) { return 0; }
    virtual int HitTest(TimeValue, INode*, int /*type*/, int /*crossing*/, int /*flags*/, IPoint2*,
                        ViewExp*) {
        return 0;
    }
    virtual CreateMouseCallBack* GetCreateMouseCallBack() { return nullptr; }
    virtual const char* GetObjectName() { return ""; }
    // TRUE when the object draws its selected state itself.
    virtual BOOL DoOwnSelectHilite() { return FALSE; }
    virtual void GetWorldBoundBox(TimeValue, INode*, ViewExp*, Box3& box) { box.Init(); }
    virtual void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) { box.Init(); }
};

// An object of the scene's pipeline: it evaluates to a state, has a validity, and may convert
// itself to other object kinds.
class HOSTSDK_API Object : public BaseObject {
public:
    // The object's state at t: the object itself, or a new object that the caller owns.
    virtual ObjectState Eval(TimeValue t) = 0;
    virtual Interval ObjectValidity(TimeValue) { return FOREVER; }
    // How long one channel of the object's state stays as it is. An object that keeps no
    // validity per channel answers with the validity of the whole object.
    virtual Interval ChannelValidity(TimeValue t, int /*nchan*/) { return ObjectValidity(t); }
    // Narrows the validity of a channel to v; objects that keep none ignore it.
    virtual void UpdateValidity(int /*nchan*/, Interval /*v*/) {}
    virtual int CanConvertToType(Class_ID obtype) { return obtype == ClassID(); }
    // The object converted to obtype: a new object, which the caller deletes, or this one.
    virtual Object* ConvertToType(TimeValue, Class_ID obtype) {
        return obtype == ClassID() ? this : nullptr;
    }
    virtual BOOL IsSubClassOf(Class_ID classID) { return classID == ClassID(); }
    // The name a new node of this object starts from.
    virtual void InitNodeName(CStr& s) { s = GetObjectName(); }
};

class HOSTSDK_API HelperObject : public Object {
public:
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
};

class HOSTSDK_API GeomObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
};
