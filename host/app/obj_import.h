#pragma once

#include <string>

#include "hostsdk/inode.h"

struct ObjImportOptions {
    // Make a polygon object even when every face is a triangle.
    bool alwaysPoly = false;
};

// The node an import made, or null and why not.
struct ObjImportResult {
    INode* node = nullptr;
    std::string error;
};

// Reads an OBJ file into a new scene node named after the file. The object is a triangle mesh
// when every face is a triangle, else a polygon mesh; vertices, faces and corners keep the
// file's order; each usemtl name becomes a material id in order of first use (0, 1, ...);
// texture coordinates go to map channel 1 with the file's own per-corner indices. A file that
// cannot be read or is malformed creates nothing, and the error names the file (and the line
// when the reader gives one).
ObjImportResult ImportObj(const std::string& path, const ObjImportOptions& options = {});
