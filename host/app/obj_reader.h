#pragma once

#include <string>

#include "host/app/obj_data.h"

struct ObjReadOptions {
    // Report the reading of a large file on standard error.
    bool progress = true;
    // Parts parsed side by side: 0 for as many as suit the machine.
    int threads = 0;
};

// Reads and checks an OBJ file, once through: v (x y z; more numbers are ignored), vt (u and
// optional v and w), f (v, v/vt, v//vn or v/vt/vn corners, negative indices counting back from
// the last one given), usemtl (material ids in order of first use by a face; faces before any
// usemtl form a group of their own), s (smoothing groups 1 to 32 as bits, "off" or 0 for none)
// and # comments; other lines (vn, o, g, l, p, mtllib...) are passed over.
//
// A pipe is read to its end and then parsed; a device is refused. False when the file cannot
// be read, is no text, or holds a malformed line; the error then
// names the file, and the line where there is one. Numbers that are not finite (nan, inf) or
// do not fit a float are refused. A file of no faces (empty, or only points and lines) is read
// without error: data.faces is 0, and it is the caller's to refuse such a model.
bool ReadObjFile(const std::string& path, ObjData& data, std::string& error,
                 const ObjReadOptions& options = {});

// Threads for work on the parts of a file: the number asked for, or for 0 as many as suit the
// machine (its cores, up to eight).
unsigned ObjThreads(int requested);
