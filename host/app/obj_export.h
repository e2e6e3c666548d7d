#pragma once

#include <string>

#include "hostsdk/inode.h"

// Whether an export wrote its file, and why not.
struct ObjExportResult {
    bool ok = false;
    std::string error;
};

// Writes the node's evaluated object at t as an OBJ file: its vertices in the object's own
// space, its faces in order, and with a channel of 0 or more that map channel as vt lines
// (three components) with per-corner indices; channel 0, the vertex colour, goes out the
// same way. An object that is neither mesh kind is converted to a triangle mesh for it.
ObjExportResult ExportObj(INode* node, TimeValue t, const std::string& path, int channel = -1);
