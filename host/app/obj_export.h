#pragma once

#include <string>

#include "hostsdk/inode.h"

struct ObjExportOptions {
    // With 0 or more, that map channel goes out as vt lines.
    int channel = -1;
    // Report the writing of a large object on standard error.
    bool progress = true;
};

// Whether an export wrote its file, and why not.
struct ObjExportResult {
    bool ok = false;
    std::string error;
};

// Writes the node's evaluated object at t as an OBJ file: its vertices in the object's own
// space, its faces in order, and with a channel of 0 or more that map channel as vt lines
// (three components) with per-corner indices; channel 0, the vertex colour, goes out the
// same way. Numbers are the shortest text that reads back as the same float. An object that is
// neither mesh kind is converted to a triangle mesh for it. The file is written as an
// OutputFile: a failed export leaves what was at path as it was.
ObjExportResult ExportObj(INode* node, TimeValue t, const std::string& path,
                          const ObjExportOptions& options);
ObjExportResult ExportObj(INode* node, TimeValue t, const std::string& path, int channel = -1);
