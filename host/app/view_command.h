#pragma once

#include <string>

#include "host/app/map_command.h"

// The mapping job's options, and the picture.
struct ViewOptions : MapJobOptions {
    std::string png;
    std::string view = "persp";  // top, front, left or persp
};

// `host view`: the mapping job of `host map`, and a picture of the scene in one view as a PNG
// instead of the mapped model: the model shaded with the checker texture through the channel
// the modifier wrote, the frame and the copy in wire. The model's own texture coordinates are
// not drawn: the picture shows the mapping alone. Returns the exit status as MapJob::Run does;
// no picture is written when it is not 0.
int RunViewCommand(const ViewOptions& options);

// Adds `host view` and its options to the command line; what the user gives lands in options.
CLI::App* AddViewCommand(CLI::App& app, ViewOptions& options);
