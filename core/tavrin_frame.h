#pragma once

#include "core/host.h"
#include "core/uvw_lists.h"

// What the modifier plug-in may ask of a frame, and nothing else: the frame's class and its data
// stay in the object plug-in.

// The frame's identity; the modifier's node parameter accepts exactly this class.
#define TAVRIN_CLASS_ID Class_ID(0x388676bb, 0x7752389b)

// Block id of TavrinParams.
enum { tavrin_params };

// Parameter ids of TavrinParams; the modifier reads the picked copy, pb_uvwmesh, by id.
enum { pb_length, pb_width, pb_height, pb_uvwmesh };

// A frame: a helper of a width (x), a length (y) and a height (z), centred on its origin, that
// refers to an unwrapped copy of a mesh laid out inside it.
class TavrinFrame : public HelperObject {
public:
    // The modifier calls these through the virtual table built in tavrin.dlo: keep their order
    // and arguments, declare nothing virtual before them, add nothing between them.
    virtual float GetLength(TimeValue t) = 0;
    virtual float GetWidth(TimeValue t) = 0;
    virtual float GetHeight(TimeValue t) = 0;
    virtual void SetLength(TimeValue t, float value) = 0;
    virtual void SetWidth(TimeValue t, float value) = 0;
    virtual void SetHeight(TimeValue t, float value) = 0;
    virtual void SetUVWMesh(TimeValue t, INode* node) = 0;
    // The material id of every triangle of the picked mesh's triangle form, in face order.
    virtual void GetMatIDs(Tab<int>& matIDs, TimeValue t) = 0;
    // The picked mesh's vertices in the frame's space, scaled by its size, and its faces. The
    // caller passes empty lists and owns what they hold afterwards.
    virtual void GetUVWs(Tab<Point3>& uvws, Tab<UVWFace>& faces, Matrix3 frameTM, TimeValue t) = 0;
    virtual void SetHighlight(int on) = 0;
};

// The frame an object is, or null: its superclass and class are checked before it is taken as
// one. The one place where either plug-in turns an object into a frame.
inline TavrinFrame* FrameOf(Object* obj) {
    if (!obj || obj->SuperClassID() != HELPER_CLASS_ID || obj->ClassID() != TAVRIN_CLASS_ID)
        return nullptr;
    return static_cast<TavrinFrame*>(obj);
}
