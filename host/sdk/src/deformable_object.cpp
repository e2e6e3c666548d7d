/*
 * Tracks for how long each channel of an object stays valid, and intersects those intervals to
 * answer for the whole object. Every channel starts at FOREVER; a channel number out of range is
 * ignored on writing.
 */
#include "hostsdk/deformable_object.h"

namespace {

bool IsChannel(int nchan) {
    return nchan >= 0 && nchan < NUM_OBJ_CHANS;
}

}  // namespace

DeformableObject::DeformableObject() {
    for (Interval& valid : channelValid) valid = FOREVER;
}

Interval DeformableObject::ObjectValidity(TimeValue) {
    Interval valid = FOREVER;
    // Channels valid over 0 to 100 and 50 to 200 leave 50 to 100.
    for (const Interval& channel : channelValid) valid &= channel;
    return valid;
}

// A channel this host does not know is never valid.
Interval DeformableObject::ChannelValidity(TimeValue, int nchan) {
    return IsChannel(nchan) ? channelValid[nchan] : NEVER;
}

void DeformableObject::UpdateValidity(int nchan, Interval v) {
    // This can only narrow the interval; SetChannelValidity is the way to widen it again.
    if (IsChannel(nchan)) channelValid[nchan] &= v;
}

int DeformableObject::CanConvertToType(Class_ID obtype) {
    return obtype == defObjectClassID || GeomObject::CanConvertToType(obtype);
}

Object* DeformableObject::ConvertToType(TimeValue t, Class_ID obtype) {
    // The result is this very object, not a copy to be deleted separately.
    if (obtype == defObjectClassID) return this;
    return GeomObject::ConvertToType(t, obtype);
}

void DeformableObject::SetChannelValidity(int nchan, Interval v) {
    if (IsChannel(nchan)) channelValid[nchan] = v;
}

void DeformableObject::CopyValidity(const DeformableObject& from) {
    for (int i = 0; i < NUM_OBJ_CHANS; ++i) channelValid[i] = from.channelValid[i];
}
