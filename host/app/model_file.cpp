#include "host/app/model_file.h"

#include <cctype>

#include "host/app/gltf_export.h"
#include "host/app/gltf_import.h"

bool IsGltfPath(const std::string& path) {
    const size_t dot = path.find_last_of("./\\");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".gltf" || ext == ".glb";
}

ObjImportResult ImportModel(const std::string& path, const ObjImportOptions& options) {
    return IsGltfPath(path) ? ImportGltf(path, options) : ImportObj(path, options);
}

ObjExportResult ExportModel(INode* node, TimeValue t, const std::string& path, int channel) {
    if (!IsGltfPath(path)) return ExportObj(node, t, path, channel);
    ObjExportOptions options;
    options.channel = channel;
    return ExportGltf(node, t, path, options);
}
