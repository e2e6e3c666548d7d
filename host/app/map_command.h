#pragma once

#include <string>

#include "hostsdk/point3.h"

struct MapOptions {
    std::string model;
    // Where the unwrapped copy comes from: an OBJ file, a UVW file, or the model's own
    // texture coordinates.
    std::string unwrapped;
    std::string uvw;
    bool fromUV = false;
    float width = 1, length = 1, height = 1;
    Point3 framePos = Point3(0, 0, 0);
    int channel = 1;
    bool vertexColor = false;
    std::string out;
    std::string saveUVW;
};

// `host map`: maps a model from an unwrapped copy picked in a frame, through the modifier, and
// writes the mapped model as OBJ, and with saveUVW the mapping as a UVW file saved through the
// frame; the last line names the files written. Returns the exit status: 2 when an option
// cannot be used (a path that names no usable file, an output that is also an input, a number
// out of range), before anything is read; 1 when an input cannot be read or has no faces, or
// the channel was not written: no new file is left then, or the message says which one is.
int RunMapCommand(const MapOptions& options);
