#pragma once

#include <string>

// `host uvw mesh FILE.uvw --size W L H --out MESH.obj`: runs the frame's Load command on a frame
// of that size and writes the rebuilt mesh as OBJ; the last line names the file written.
// Returns the exit status: 2 when an argument cannot be used (a path that names no usable file,
// an output that is the input, a size out of range); 1 when the file is refused or holds no
// faces (nothing is written then).
int RunUVWMeshCommand(const std::string& uvwPath, float width, float length, float height,
                      const std::string& out);
