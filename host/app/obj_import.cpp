#include "host/app/obj_import.h"

#include <algorithm>
#include <exception>
#include <new>

#include "host/app/obj_reader.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

namespace {

// OBJ texture coordinates go to the first map channel.
constexpr int kTexcoordChannel = 1;

bool AllTriangles(const ObjData& data) {
    for (const ObjPart& part : data.parts)
        for (int degree : part.degrees)
            if (degree != 3) return false;
    return true;
}

// Null when the mesh cannot be had.
TriObject* BuildTriObject(const ObjData& data) {
    TriObject* obj = CreateNewTriObject();
    Mesh& mesh = obj->mesh;
    if (!mesh.setNumVerts(static_cast<int>(data.positions)) ||
        !mesh.setNumFaces(static_cast<int>(data.faces))) {
        obj->DeleteThis();
        return nullptr;
    }
    for (const ObjPart& part : data.parts) {
        std::copy(part.positions.begin(), part.positions.end(), mesh.verts + part.firstPosition);
        for (size_t f = 0; f < part.degrees.size(); ++f) {
            const int* c = &part.corners[3 * f];
            Face& face = mesh.faces[part.firstFace + f];
            face.setVerts(c[0], c[1], c[2]);
            face.setEdgeVisFlags(1, 1, 1);
            face.setSmGroup(part.smoothing[f]);
            face.setMatID(static_cast<MtlID>(part.materials[f]));
        }
    }
    if (data.withTexcoords) {
        mesh.setMapSupport(kTexcoordChannel, TRUE);
        if (!mesh.setNumMapVerts(kTexcoordChannel, static_cast<int>(data.texcoords))) {
            obj->DeleteThis();
            return nullptr;
        }
        UVVert* tv = mesh.mapVerts(kTexcoordChannel);
        TVFace* tf = mesh.mapFaces(kTexcoordChannel);
        for (const ObjPart& part : data.parts) {
            std::copy(part.texcoords.begin(), part.texcoords.end(), tv + part.firstTexcoord);
            for (size_t f = 0; f < part.degrees.size(); ++f) {
                const int* t = &part.texCorners[3 * f];
                tf[part.firstFace + f].setTVerts(t[0], t[1], t[2]);
            }
        }
    }
    return obj;
}

PolyObject* BuildPolyObject(const ObjData& data) {
    PolyObject* obj = CreateEditablePolyObject();
    MNMesh& mm = obj->mm;
    const int nf = static_cast<int>(data.faces);
    if (!mm.setNumVerts(static_cast<int>(data.positions)) || !mm.setNumFaces(nf)) {
        obj->DeleteThis();
        return nullptr;
    }
    for (const ObjPart& part : data.parts) {
        for (size_t i = 0; i < part.positions.size(); ++i)
            mm.P(static_cast<int>(part.firstPosition + i)) = part.positions[i];
        size_t at = 0;
        for (size_t f = 0; f < part.degrees.size(); ++f) {
            MNFace* face = mm.F(static_cast<int>(part.firstFace + f));
            face->MakePoly(part.degrees[f], &part.corners[at]);
            face->smGroup = part.smoothing[f];
            face->material = static_cast<MtlID>(part.materials[f]);
            at += part.degrees[f];
        }
    }
    if (data.withTexcoords) {
        mm.SetMapNum(kTexcoordChannel + 1);
        MNMap* map = mm.M(kTexcoordChannel);
        if (!map || !map->setNumVerts(static_cast<int>(data.texcoords)) || !map->setNumFaces(nf)) {
            obj->DeleteThis();
            return nullptr;
        }
        map->ClearFlag(MN_DEAD);
        for (const ObjPart& part : data.parts) {
            std::copy(part.texcoords.begin(), part.texcoords.end(), map->v + part.firstTexcoord);
            size_t at = 0;
            for (size_t f = 0; f < part.degrees.size(); ++f) {
                map->F(static_cast<int>(part.firstFace + f))
                    ->MakePoly(part.degrees[f], &part.texCorners[at]);
                at += part.degrees[f];
            }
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
        ObjReadOptions read;
        read.progress = options.progress;
        read.threads = options.threads;
        if (!ReadObjFile(path, data, result.error, read)) return result;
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
        result.faces = static_cast<int>(data.faces);
    } catch (const std::bad_alloc&) {
        result.node = nullptr;
        result.error = path + ": is too large to be held in memory";
    } catch (const std::exception& e) {
        result.node = nullptr;
        result.error = path + ": " + e.what();
    }
    return result;
}
