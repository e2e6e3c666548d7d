#pragma once

#include "core/host.h"
#include "core/uvw_lists.h"

// What writing a frame's UVW lists into an object's channel came to.
enum class ChannelWrite {
    Written,        // the channel holds the lists; every record's index array is released
    Unwritten,      // the object does not take the lists; it is left as it was
    Refused,        // as Unwritten, and the object gets no new texture-map validity
    CornersDiffer,  // a polygon's corner count differs from its record's: as Refused
};

// Writes the lists into map channel `channel` (0: vertex colours) of the modified object, on up
// to `threads` threads, when its faces agree with them. The lists' storage stays the caller's.
ChannelWrite WriteMapChannel(Object& obj, int channel, const Tab<Point3>& uvws, Tab<UVWFace>& faces,
                             int threads);
