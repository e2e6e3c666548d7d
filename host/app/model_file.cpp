/*
 * Picks the glTF or the OBJ reader and writer by a path's extension, with OBJ taking whatever is
 * not .gltf or .glb. Beside that it holds helpers that evaluate a node, name it after a file and
 * turn exceptions into error text.
 */
#include "host/app/model_file.h"

#include <cctype>
#include <exception>
#include <new>

#include "host/app/gltf_export.h"
#include "host/app/gltf_import.h"

bool IsGltfPath(const std::string& path) {
    // A slash after the last dot means the file has no extension, as in "a.gltf/model".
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

Object* EvaluatedObject(INode* node, TimeValue t, const std::string& path, std::string& error) {
    if (!node) {
        error = path + ": no node to export";
        return nullptr;
    }
    const ObjectState& os = node->EvalWorldState(t, TRUE);
    if (!os.obj) error = path + ": node \"" + node->GetName() + "\" holds no object";
    return os.obj;
}

// Call it only inside a catch block: the bare throw raises the current exception again, and
// without one the program terminates.
void ExportFailed(ObjExportResult& result, const std::string& path) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        result.error = path + ": cannot be written: the host is out of memory";
    } catch (const std::exception& e) {
        result.error = path + ": " + e.what();
    }
}

void ImportFailed(ObjImportResult& result, const std::string& path) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        result.node = nullptr;
        result.error = path + ": is too large to be held in memory";
    } catch (const std::exception& e) {
        result.node = nullptr;
        result.error = path + ": " + e.what();
    }
}

std::string NodeNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // "a.b.obj" gives "a.b", while ".obj" is kept whole so that the name is not empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
