#pragma once

#include <string>

#include "host/app/obj_export.h"
#include "host/app/obj_import.h"

// Model files by their extension: .gltf and .glb are glTF 2.0, anything else OBJ. Every job
// that reads or writes a model goes through these two.
bool IsGltfPath(const std::string& path);
ObjImportResult ImportModel(const std::string& path, const ObjImportOptions& options = {});
ObjExportResult ExportModel(INode* node, TimeValue t, const std::string& path, int channel = -1);
