#pragma once

#include <string>

#include "host/app/obj_export.h"
#include "host/app/obj_import.h"

// Model files by their extension: .gltf and .glb are glTF 2.0, anything else OBJ. Every job
// that reads or writes a model goes through these two.
bool IsGltfPath(const std::string& path);
ObjImportResult ImportModel(const std::string& path, const ObjImportOptions& options = {});
ObjExportResult ExportModel(INode* node, TimeValue t, const std::string& path, int channel = -1);

// What every export and import shares around its own work. EvaluatedObject gives the node's
// object at t, or null with the error naming the file and the node. ExportFailed and
// ImportFailed are called in a catch (...): they turn the exception being handled into the
// result's error and let any other kind go on.
Object* EvaluatedObject(INode* node, TimeValue t, const std::string& path, std::string& error);
void ExportFailed(ObjExportResult& result, const std::string& path);
void ImportFailed(ObjImportResult& result, const std::string& path);

// The name an imported node takes: the file's name without its folder and extension.
std::string NodeNameOf(const std::string& path);
