#pragma once

#include <string>

#include "hostsdk/inode.h"

struct ObjImportOptions {
    // Make a polygon object even when every face is a triangle.
    bool alwaysPoly = false;
    // Report the reading of a large file on standard error.
    bool progress = true;
    // Threads that parse the file: 0 for as many as suit the machine.
    int threads = 0;
};

// The node an import made, or null and why not.
struct ObjImportResult {
    INode* node = nullptr;
    std::string error;
    // Faces of the node's object. A file of no faces (empty, or only points or lines) makes a
    // node with none: a job that needs faces refuses it with "FILE: has no faces".
    int faces = 0;
};

// Reads an OBJ file into a new scene node named after the file. The object is a triangle mesh
// when every face is a triangle, else a polygon mesh; vertices, faces and corners keep the
// file's order; each usemtl name becomes a material id in order of first use (0, 1, ...);
// texture coordinates go to map channel 1 with the file's own per-corner indices. A file that
// cannot be read, is no text or is malformed creates nothing, and the error names the file
// (and the line; see ReadObjFile).
ObjImportResult ImportObj(const std::string& path, const ObjImportOptions& options = {});
