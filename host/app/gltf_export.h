#pragma once

#include <string>

#include "host/app/obj_export.h"

// Writes the node's evaluated object at t as glTF 2.0: a .glb path gets one binary file, any
// other one .gltf text with its buffer embedded. A node read from a glTF file and not reshaped
// since is written as that document with the channel of options (0 as COLOR_0, n as
// TEXCOORD_(n-1)) added or replaced on every primitive it drew, everything else kept; vertices
// moved since go into its POSITION data, in each node's own space. Any other object, and one
// whose moved vertices the document cannot hold (said on standard error), is written as one
// mesh in the object's own space (+Z up turned to +Y up), a primitive for each run of faces of
// one material id, with every map channel it has. The file is written as an OutputFile: a
// failed export leaves what was at path as it was.
ObjExportResult ExportGltf(INode* node, TimeValue t, const std::string& path,
                           const ObjExportOptions& options);
