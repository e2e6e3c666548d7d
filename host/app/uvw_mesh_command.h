#pragma once

#include <string>

// `host uvw mesh FILE.uvw --size W L H --out MESH.obj`: runs the frame's Load command on a frame
// of that size and writes the rebuilt mesh as OBJ. Returns the exit status: 1 when the file is
// refused (nothing is written then).
int RunUVWMeshCommand(const std::string& uvwPath, float width, float length, float height,
                      const std::string& out);
