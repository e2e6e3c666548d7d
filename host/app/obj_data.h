#pragma once

#include <cstddef>
#include <vector>

#include "hostsdk/point3.h"
#include "hostsdk/win_types.h"

// A run of whole lines of an OBJ file, read and parsed on its own. Its lists continue the parts
// before it: indices are 0-based into the whole file's lists, material ids and smoothing masks
// are the whole file's.
struct ObjPart {
    std::vector<Point3> positions;
    std::vector<Point3> texcoords;  // u, v, w
    std::vector<int> degrees;       // corners of each face
    std::vector<int> materials;     // material id of each face
    std::vector<DWORD> smoothing;   // smoothing-group mask of each face
    std::vector<int> corners;       // vertex index of each corner
    std::vector<int> texCorners;    // texcoord index of each corner; empty without texcoords
    // Where the part's lists start in the whole file's.
    size_t firstPosition = 0;
    size_t firstTexcoord = 0;
    size_t firstFace = 0;
};

// An OBJ file's content as the host reads it: its parts in file order, so faces are in file
// order and their corners one face after the other.
struct ObjData {
    std::vector<ObjPart> parts;
    size_t positions = 0;
    size_t texcoords = 0;
    size_t faces = 0;
    bool withTexcoords = false;  // every corner has a texture coordinate (else none has)
};
