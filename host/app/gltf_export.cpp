#include "host/app/gltf_export.h"

#include <cctype>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "gltffile/gltf_document.h"
#include "host/app/gltf_import.h"
#include "host/app/model_file.h"
#include "host/app/output_file.h"
#include "hostsdk/tri_object.h"

namespace {

struct DeleteConverted {
    void operator()(Object* obj) const { obj->DeleteThis(); }
};

bool EndsWithGlb(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".glb";
}

bool ChannelFits(Mesh& mesh, int channel) {
    return mesh.mapSupport(channel) && mesh.getNumMapFaces(channel) == mesh.numFaces;
}

GltfMeshOut MeshOut(Mesh& mesh, const std::string& name) {
    GltfMeshOut out;
    out.name = name;
    out.positions.resize(size_t(mesh.numVerts) * 3);
    for (int i = 0; i < mesh.numVerts; ++i) {
        out.positions[3 * i] = mesh.verts[i].x;
        out.positions[3 * i + 1] = mesh.verts[i].y;
        out.positions[3 * i + 2] = mesh.verts[i].z;
    }
    out.corners.resize(size_t(mesh.numFaces) * 3);
    out.materials.resize(mesh.numFaces);
    for (int j = 0; j < mesh.numFaces; ++j) {
        for (int k = 0; k < 3; ++k) out.corners[3 * j + k] = mesh.faces[j].v[k];
        out.materials[j] = mesh.faces[j].getMatID();
    }
    for (int ch = 0; ch < mesh.getNumMaps() && ch < kGltfChannels; ++ch) {
        if (!ChannelFits(mesh, ch)) continue;
        GltfMeshChannel& c = out.channels[ch];
        const UVVert* tv = mesh.mapVerts(ch);
        const TVFace* tf = mesh.mapFaces(ch);
        c.values.resize(size_t(mesh.getNumMapVerts(ch)) * 3);
        for (int i = 0; i < mesh.getNumMapVerts(ch); ++i) {
            c.values[3 * i] = tv[i].x;
            c.values[3 * i + 1] = tv[i].y;
            c.values[3 * i + 2] = tv[i].z;
        }
        c.corners.resize(size_t(mesh.numFaces) * 3);
        for (int j = 0; j < mesh.numFaces; ++j)
            for (int k = 0; k < 3; ++k) c.corners[3 * j + k] = tf[j].t[k];
    }
    return out;
}

// The channel's value at each face corner.
std::vector<float> CornerValues(Mesh& mesh, int channel) {
    std::vector<float> values(size_t(mesh.numFaces) * 9);
    const UVVert* tv = mesh.mapVerts(channel);
    const TVFace* tf = mesh.mapFaces(channel);
    for (int j = 0; j < mesh.numFaces; ++j)
        for (int k = 0; k < 3; ++k) {
            const UVVert& v = tv[tf[j].t[k]];
            float* at = &values[size_t(j) * 9 + k * 3];
            at[0] = v.x;
            at[1] = v.y;
            at[2] = v.z;
        }
    return values;
}

}  // namespace

ObjExportResult ExportGltf(INode* node, TimeValue t, const std::string& path,
                           const ObjExportOptions& options) {
    ObjExportResult result;
    try {
        Object* const evaluated = EvaluatedObject(node, t, path, result.error);
        if (!evaluated) return result;
        std::unique_ptr<Object, DeleteConverted> copy;
        Object* obj = evaluated;
        if (!obj->IsSubClassOf(triObjectClassID)) {
            Object* converted = obj->CanConvertToType(triObjectClassID)
                                    ? obj->ConvertToType(t, triObjectClassID)
                                    : nullptr;
            if (converted && converted != obj) copy.reset(converted);
            if (!converted || !converted->IsSubClassOf(triObjectClassID)) {
                result.error =
                    path + ": node \"" + node->GetName() + "\" holds an object that is no mesh";
                return result;
            }
            obj = converted;
        }
        Mesh& mesh = static_cast<TriObject*>(obj)->mesh;
        const int channel = options.channel;
        if (channel >= kGltfChannels || (channel >= 0 && !ChannelFits(mesh, channel))) {
            result.error = path + ": node \"" + node->GetName() + "\" has no map channel " +
                           std::to_string(channel);
            return result;
        }
        const bool binary = EndsWithGlb(path);
        std::vector<unsigned char> bytes;
        std::string why;
        GltfSource source;
        bool written;
        if (GltfSourceOf(node, mesh.numFaces, mesh.numVerts, source)) {
            const std::string folder = source.folder;
            GltfFileReader reader = [&folder](const std::string& relative,
                                              std::vector<unsigned char>& out, std::string& error) {
                return ReadWholeFile(folder + relative, out, error);
            };
            const std::vector<float> values =
                channel >= 0 ? CornerValues(mesh, channel) : std::vector<float>();
            written = source.document->WriteWithChannel(*source.layout, channel, values.data(),
                                                        binary, reader, bytes, why);
        } else {
            written = WriteGltfMesh(MeshOut(mesh, node->GetName()), binary, bytes, why);
        }
        if (!written) {
            result.error = path + ": " + why;
            return result;
        }
        OutputFile file(path);
        if (!file.Open(result.error) || !file.Write(bytes.data(), bytes.size(), result.error) ||
            !file.Commit(result.error))
            return result;
        result.ok = true;
    } catch (...) {
        ExportFailed(result, path);
    }
    return result;
}
