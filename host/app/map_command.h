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
// writes the mapped model as OBJ. Returns the exit status: 1 when an input cannot be read or
// the channel was not written (nothing is written then).
int RunMapCommand(const MapOptions& options);
