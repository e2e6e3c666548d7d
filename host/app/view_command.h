#pragma once

#include <string>

#include "hostsdk/point3.h"

struct ViewOptions {
    std::string model;
    // Where the unwrapped copy comes from: an OBJ file or the model's own texture coordinates.
    std::string unwrapped;
    bool fromUV = false;
    float width = 1, length = 1, height = 1;
    Point3 framePos = Point3(0, 0, 0);
    std::string png;
    std::string view = "persp";  // top, front, left or persp
};

// `host view`: maps a model from its unwrapped copy picked in a frame, through the modifier, as
// `host map` does, and draws the scene in one view as a PNG: the model shaded with the checker
// texture through the channel the modifier wrote (map channel 1), the frame and the copy in
// wire. The model's own texture coordinates are not drawn: the picture shows the mapping alone.
// Returns the exit status: 2 when the picture cannot be written where asked (a folder, an
// input...), before anything is read; 1 when an input cannot be read, the model was not mapped or
// the picture not written (no picture is written then).
int RunViewCommand(const ViewOptions& options);

namespace CLI {
class App;
}
// Adds `host view` and its options to the command line; what the user gives lands in options,
// checked as it is parsed (a usage error names the option).
CLI::App* AddViewCommand(CLI::App& app, ViewOptions& options);
