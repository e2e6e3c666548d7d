#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/app/obj_import.h"

class GltfDocument;
struct GltfTriangles;

// Reads a glTF 2.0 file (.gltf, with its buffers in files beside it or embedded, or .glb) into
// a new triangle-mesh node named after the file: every triangle primitive of every mesh
// instance of the default scene, in world space and turned from +Y up to the host's +Z up;
// each face's material id is its primitive's material index; TEXCOORD_n goes to map channel
// n + 1 and COLOR_0 to the vertex colour channel. Everything the file claims is checked first:
// a refusal names the file and what is wrong in it and creates nothing.
ObjImportResult ImportGltf(const std::string& path, const ObjImportOptions& options = {});

// The document a node was imported from, while the node keeps the object and the counts the
// import made: its triangles' layout, for writing the document back with a channel added.
struct GltfSource {
    std::shared_ptr<const GltfDocument> document;
    std::shared_ptr<const GltfTriangles> layout;
    std::string folder;  // where the files it names are
};
bool GltfSourceOf(INode* node, int faces, int vertices, GltfSource& source);

// Reads a whole file, or false with the reason (no file name in it).
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& why);
