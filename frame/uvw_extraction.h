#pragma once

#include "frame/tavrin_object.h"

// What filling a frame's UVW lists came to.
enum class UVWExtraction {
    Filled,
    NoSource,     // no usable picked mesh: the lists are left as passed
    OutOfMemory,  // the host heap could not hold them: the lists are left as passed
};

// The frame's GetUVWs, telling its callers in this plug-in why the lists stayed as passed.
UVWExtraction ExtractUVWs(TavrinObject& frame, Tab<Point3>& uvws, Tab<UVWFace>& faces,
                          const Matrix3& frameTM, TimeValue t);
