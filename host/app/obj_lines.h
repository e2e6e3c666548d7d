#pragma once

#include <string>
#include <vector>

#include "host/app/obj_data.h"

// The smoothing mask of a face that comes before the run's first s line: the group in force
// where the run begins, which the runs before it tell.
constexpr DWORD kInheritedSmoothing = 0xFFFFFFFF;

// What one run of whole lines of an OBJ file gives when parsed on its own, and what it leaves
// for the runs before it to settle.
struct ObjLines {
    // Indices are absolute, but for the corners in relative. A face's material is a slot:
    // 0 for the material in force where the run begins, k for the run's k-th usemtl.
    ObjPart part;
    std::vector<std::string> materialNames;  // of the run's usemtl lines, in order
    bool setsSmoothing = false;              // the run has s lines; the last one gave:
    DWORD lastSmoothing = 0;
    std::vector<long> faceLines;  // line of each face, counted from the run's first
    // Corners given by a negative index. Their entry counts from the run's first vertex (or
    // texture coordinate) and may be negative, to count back into the runs before.
    struct Relative {
        size_t corner;
        long line;
        bool texcoord;
    };
    std::vector<Relative> relative;
    int texMode = -1;  // 1 when the corners have texture coordinates, 0 when not, -1: no corners
    long texModeLine = 0;  // where the first corner told
    int maxVertex = -1;    // largest vertex index given counting from the first of the file
    int maxTexcoord = -1;  // likewise for texture coordinates
    long lines = 0;
    // The first malformed line: its number counted from the run's first, and what is wrong.
    long errorLine = 0;
    std::string error;
    bool text = true;  // false when the run holds bytes that no text file has
};

// Parses the whole lines of [begin, end) into lines, up to the first malformed one. The run
// that starts the file may start with a byte-order mark, and is looked at for signs of a file
// that is no text.
void ParseObjLines(const char* begin, const char* end, bool startsFile, ObjLines& lines);
