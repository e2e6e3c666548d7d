#pragma once

#include <vector>

#include "hostsdk/point3.h"
#include "hostsdk/win_types.h"

// An OBJ file's content as the host reads it: faces in file order, their corners one face
// after the other.
struct ObjData {
    std::vector<Point3> positions;
    std::vector<Point3> texcoords;  // u, v, w
    std::vector<int> degrees;       // corners of each face
    std::vector<int> materials;     // material id of each face
    std::vector<DWORD> smoothing;   // smoothing-group mask of each face
    std::vector<int> corners;       // vertex index of each corner
    std::vector<int> texCorners;    // texcoord index of each corner; empty without texcoords
};
