#include "host/app/gltf_export.h"

#include <cctype>
#include <cstddef>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "common/pool_runs.h"
#include "gltffile/gltf_document.h"
#include "host/app/gltf_import.h"
#include "host/app/model_file.h"
#include "host/app/obj_reader.h"
#include "host/app/output_file.h"
#include "hostsdk/heap.h"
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

// The mesh's arrays as the writer reads them, in place.
static_assert(sizeof(Point3) == 12 && sizeof(TVFace) == 12 && sizeof(DWORD) == 4,
              "the writer reads vertices and map faces as packed words");
GltfMeshOut MeshOut(Mesh& mesh, const std::string& name) {
    GltfMeshOut out;
    out.name = name;
    out.vertices = size_t(mesh.numVerts);
    out.faces = size_t(mesh.numFaces);
    out.positions = mesh.verts;
    out.faceData = mesh.faces;
    out.faceStride = sizeof(Face);
    out.materialAt = offsetof(Face, flags);
    out.materialShift = FACE_MATID_SHIFT;
    out.threads = ObjThreads(0);
    for (int ch = 0; ch < mesh.getNumMaps() && ch < kGltfChannels; ++ch) {
        if (!ChannelFits(mesh, ch)) continue;
        out.channels[ch].values = mesh.mapVerts(ch);
        out.channels[ch].corners = mesh.mapFaces(ch);
    }
    return out;
}

enum class Searched { Written, Split, Failed };

// Writes the bytes before `ready` while the search runs beside it, then, unless the search
// found them made on what is not so, the rest. The file's bytes are written in order on one
// thread at a time: the system writes one file no faster from several.
Searched WriteWhileSearching(GltfBytes& bytes, size_t ready, const std::function<bool()>& search,
                             OutputFile& file, std::string& error) {
    GltfBytes rest;
    bytes.Split(ready, rest);
    std::string headError;
    bool headWritten = false, found = false;
    std::exception_ptr thrown[2];
    // Both are done before this goes on, a throw in either among them.
    auto writeOrSearch = [&](size_t first, size_t) {
        try {
            if (first == 0)
                headWritten = bytes.Write([&](const unsigned char* data, size_t size) {
                    return file.Write(data, size, headError);
                });
            else
                found = search();
        } catch (...) {
            thrown[first] = std::current_exception();
        }
    };
    RunOnPool(2, 1, 1, writeOrSearch);
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
    if (!headWritten) {
        error = headError;
        return Searched::Failed;
    }
    if (!found) return Searched::Split;
    const bool whole = rest.Write(
        [&](const unsigned char* data, size_t size) { return file.Write(data, size, error); },
        ObjThreads(0));
    return whole ? Searched::Written : Searched::Failed;
}

}  // namespace

ObjExportResult ExportGltf(INode* node, TimeValue t, const std::string& path,
                           const ObjExportOptions& options) {
    // The writer's large tables come from the host heap, which keeps freed large blocks for the
    // next job: a fresh block of megabytes costs its first touch of every page.
    static const bool tablesOnTheHostHeap = [] {
        GltfSetTableMemory({HostMalloc, HostFree});
        return true;
    }();
    (void)tablesOnTheHostHeap;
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
        GltfBytes bytes;
        std::string why;
        GltfSource source;
        bool kept = GltfSourceOf(node, mesh.numFaces, mesh.numVerts, source);
        const float* const positions = reinterpret_cast<const float*>(mesh.verts);
        GltfPositions moved = GltfPositions::Same;
        bool compared = false;
        auto same = [&] {
            moved =
                source.document->ComparePositions(*source.layout, positions, why, ObjThreads(0));
            compared = true;
            return moved == GltfPositions::Same;
        };
        const std::string folder = source.folder;
        const GltfFileReader reader =
            [&folder](const std::string& relative, std::vector<unsigned char>& out,
                      std::string& error) { return ReadWholeFile(folder + relative, out, error); };
        const bool mapped = channel >= 0;
        auto keep = [&](GltfChannelSearch* later) {
            return source.document->WriteWithChannel(
                *source.layout, channel,
                mapped ? reinterpret_cast<const float*>(mesh.mapVerts(channel)) : nullptr,
                mapped ? reinterpret_cast<const uint32_t*>(mesh.mapFaces(channel)) : nullptr,
                binary, reader, bytes, why, moved == GltfPositions::Held ? positions : nullptr,
                ObjThreads(0), later);
        };
        bool written = false;  // bytes hold the file
        // A kept .glb is made as if no vertex had moved and none needed a second value, and
        // its own bytes are written while that is checked; where it is not so, it is made again.
        if (kept && binary) {
            GltfChannelSearch later;
            const bool made = keep(&later);
            if (made && !later.Pending()) {
                written = same();
            } else if (made) {
                OutputFile file(path);
                if (!file.Open(result.error)) return result;
                switch (WriteWhileSearching(
                    bytes, later.Ready(), [&] { return same() && later.Finish(); }, file,
                    result.error)) {
                    case Searched::Failed:
                        return result;
                    case Searched::Written:
                        if (!file.Commit(result.error)) return result;
                        result.ok = true;
                        return result;
                    case Searched::Split:
                        file.Discard();
                }
            }
        }
        if (kept && !written) {
            if (!compared) same();
            if (moved == GltfPositions::Failed) {
                result.error = path + ": " + why;
                return result;
            }
            // Vertices the document cannot hold where they are now: the mesh as the host has it.
            if (moved == GltfPositions::NotHeld) {
                std::cerr << path << ": " << why
                          << ": written as a new document of the node's mesh\n";
                kept = false;
            }
        }
        if (!written) {
            written = kept ? keep(nullptr)
                           : WriteGltfMesh(MeshOut(mesh, node->GetName()), binary, bytes, why);
            if (!written) {
                result.error = path + ": " + why;
                return result;
            }
        }
        OutputFile file(path);
        if (!file.Open(result.error)) return result;
        // The parts are made on the threads the host's file work uses while this one writes.
        const bool whole =
            bytes.Write([&](const unsigned char* data,
                            size_t size) { return file.Write(data, size, result.error); },
                        ObjThreads(0));
        if (!whole || !file.Commit(result.error)) return result;
        result.ok = true;
    } catch (...) {
        ExportFailed(result, path);
    }
    return result;
}
