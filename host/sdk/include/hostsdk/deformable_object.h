#pragma once

#include "hostsdk/object.h"

// A geometric object whose points a modifier may move: the mesh kinds. It keeps a validity per
// channel, which the pipeline narrows as modifiers change the state, and it passes for any
// deformable object (defObjectClassID) as it is.
class HOSTSDK_API DeformableObject : public GeomObject {
public:
    DeformableObject();

    // from Object
    Interval ObjectValidity(TimeValue t) override;
    Interval ChannelValidity(TimeValue t, int nchan) override;
    void UpdateValidity(int nchan, Interval v) override;
    int CanConvertToType(Class_ID obtype) override;
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;

    // Sets a channel's validity outright; a channel number out of range is ignored.
    void SetChannelValidity(int nchan, Interval v);
    // Takes the channel validities of `from`, for a copy or a conversion of it.
    void CopyValidity(const DeformableObject& from);

private:
    Interval channelValid[NUM_OBJ_CHANS];
};
