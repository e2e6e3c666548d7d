#include "host/app/obj_import.h"

#include <exception>

#include "host/app/obj_reader.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

namespace {

// OBJ texture coordinates go to the first map channel.
constexpr int kTexcoordChannel = 1;

bool AllTriangles(const ObjData& data) {
    for (int degree : data.degrees)
        if (degree != 3) return false;
    return true;
}

// Null when the mesh cannot be had.
TriObject* BuildTriObject(const ObjData& data) {
    TriObject* obj = CreateNewTriObject();
    Mesh& mesh = obj->mesh;
    const int nf = static_cast<int>(data.degrees.size());
    if (!mesh.setNumVerts(static_cast<int>(data.positions.size())) || !mesh.setNumFaces(nf)) {
        obj->DeleteThis();
        return nullptr;
    }
    for (int i = 0; i < mesh.numVerts; ++i) mesh.verts[i] = data.positions[i];
    for (int j = 0; j < nf; ++j) {
        const int* c = &data.corners[3 * j];
        Face& face = mesh.faces[j];
        face.setVerts(c[0], c[1], c[2]);
        face.setEdgeVisFlags(1, 1, 1);
        face.setSmGroup(data.smoothing[j]);
        face.setMatID(data.materials[j]);
    }
    if (!data.texCorners.empty()) {
        mesh.setMapSupport(kTexcoordChannel, TRUE);
        if (!mesh.setNumMapVerts(kTexcoordChannel, static_cast<int>(data.texcoords.size()))) {
            obj->DeleteThis();
            return nullptr;
        }
        UVVert* tv = mesh.mapVerts(kTexcoordChannel);
        for (size_t i = 0; i < data.texcoords.size(); ++i) tv[i] = data.texcoords[i];
        TVFace* tf = mesh.mapFaces(kTexcoordChannel);
        for (int j = 0; j < nf; ++j) {
            const int* t = &data.texCorners[3 * j];
            tf[j].setTVerts(t[0], t[1], t[2]);
        }
    }
    return obj;
}

PolyObject* BuildPolyObject(const ObjData& data) {
    PolyObject* obj = CreateEditablePolyObject();
    MNMesh& mm = obj->mm;
    const int nf = static_cast<int>(data.degrees.size());
    if (!mm.setNumVerts(static_cast<int>(data.positions.size())) || !mm.setNumFaces(nf)) {
        obj->DeleteThis();
        return nullptr;
    }
    for (int i = 0; i < mm.numv; ++i) mm.P(i) = data.positions[i];
    size_t at = 0;
    for (int j = 0; j < nf; ++j) {
        MNFace* face = mm.F(j);
        face->MakePoly(data.degrees[j], &data.corners[at]);
        face->smGroup = data.smoothing[j];
        face->material = static_cast<MtlID>(data.materials[j]);
        at += data.degrees[j];
    }
    if (!data.texCorners.empty()) {
        mm.SetMapNum(kTexcoordChannel + 1);
        MNMap* map = mm.M(kTexcoordChannel);
        if (!map || !map->setNumVerts(static_cast<int>(data.texcoords.size())) ||
            !map->setNumFaces(nf)) {
            obj->DeleteThis();
            return nullptr;
        }
        map->ClearFlag(MN_DEAD);
        for (int i = 0; i < map->numv; ++i) map->V(i) = data.texcoords[i];
        at = 0;
        for (int j = 0; j < nf; ++j) {
            map->F(j)->MakePoly(data.degrees[j], &data.texCorners[at]);
            at += data.degrees[j];
        }
    }
    mm.PrepForPipeline();
    return obj;
}

std::string NodeNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

ObjImportResult ImportObj(const std::string& path, const ObjImportOptions& options) {
    ObjImportResult result;
    try {
        ObjData data;
        if (!ReadObjFile(path, data, result.error, options.progress)) return result;
        Object* obj = nullptr;
        if (!options.alwaysPoly && AllTriangles(data))
            obj = BuildTriObject(data);
        else
            obj = BuildPolyObject(data);
        if (!obj) {
            result.error = path + ": the host heap cannot hold its mesh";
            return result;
        }
        result.node = GetCOREInterface()->CreateObjectNode(obj);
        result.node->SetName(NodeNameOf(path).c_str());
        result.faces = static_cast<int>(data.degrees.size());
    } catch (const std::exception& e) {
        result.node = nullptr;
        result.error = path + ": " + e.what();
    }
    return result;
}
