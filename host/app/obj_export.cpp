#include "host/app/obj_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "host/app/obj_data.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

namespace {

bool FromTri(Mesh& mesh, int channel, ObjData& data, std::string& why) {
    data.positions.assign(mesh.verts, mesh.verts + mesh.numVerts);
    for (int j = 0; j < mesh.numFaces; ++j) {
        data.degrees.push_back(3);
        data.materials.push_back(mesh.faces[j].getMatID());
        for (int c = 0; c < 3; ++c) data.corners.push_back(static_cast<int>(mesh.faces[j].v[c]));
    }
    if (channel < 0) return true;
    if (!mesh.mapSupport(channel) || mesh.getNumMapFaces(channel) != mesh.numFaces) {
        why = "has no map channel " + std::to_string(channel);
        return false;
    }
    const UVVert* tv = mesh.mapVerts(channel);
    data.texcoords.assign(tv, tv + mesh.getNumMapVerts(channel));
    const TVFace* tf = mesh.mapFaces(channel);
    for (int j = 0; j < mesh.numFaces; ++j)
        for (int c = 0; c < 3; ++c) data.texCorners.push_back(static_cast<int>(tf[j].t[c]));
    return true;
}

// Dead faces are left out; vertices all stay, so that indices need no renumbering.
bool FromPoly(MNMesh& mm, int channel, ObjData& data, std::string& why) {
    for (int i = 0; i < mm.numv; ++i) data.positions.push_back(mm.P(i));
    for (int j = 0; j < mm.numf; ++j) {
        const MNFace& face = *mm.F(j);
        if (face.GetFlag(MN_DEAD)) continue;
        data.degrees.push_back(face.deg);
        data.materials.push_back(face.material);
        data.corners.insert(data.corners.end(), face.vtx, face.vtx + face.deg);
    }
    if (channel < 0) return true;
    MNMap* map = mm.M(channel);
    if (!map || map->GetFlag(MN_DEAD) || map->numf != mm.numf) {
        why = "has no map channel " + std::to_string(channel);
        return false;
    }
    data.texcoords.assign(map->v, map->v + map->numv);
    for (int j = 0; j < mm.numf; ++j) {
        if (mm.F(j)->GetFlag(MN_DEAD)) continue;
        const MNMapFace& mf = *map->F(j);
        if (mf.deg != mm.F(j)->deg) {
            why = "has a map channel " + std::to_string(channel) + " that does not fit its faces";
            return false;
        }
        data.texCorners.insert(data.texCorners.end(), mf.tv, mf.tv + mf.deg);
    }
    return true;
}

bool FromObject(Object* obj, TimeValue t, int channel, ObjData& data, std::string& why) {
    if (obj->IsSubClassOf(polyObjectClassID))
        return FromPoly(static_cast<PolyObject*>(obj)->mm, channel, data, why);
    if (obj->IsSubClassOf(triObjectClassID))
        return FromTri(static_cast<TriObject*>(obj)->mesh, channel, data, why);
    Object* converted =
        obj->CanConvertToType(triObjectClassID) ? obj->ConvertToType(t, triObjectClassID) : nullptr;
    if (!converted || !converted->IsSubClassOf(triObjectClassID)) {
        if (converted && converted != obj) converted->DeleteThis();
        why = "holds an object that is no mesh";
        return false;
    }
    const bool ok = FromTri(static_cast<TriObject*>(converted)->mesh, channel, data, why);
    if (converted != obj) converted->DeleteThis();
    return ok;
}

// Floats with nine significant digits read back as the same floats. Each run of faces with one
// material id is a usemtl group named after the id.
bool Write(const ObjData& data, std::FILE* file) {
    std::fprintf(file, "# written by the Tavrin host\n");
    for (const Point3& p : data.positions) std::fprintf(file, "v %.9g %.9g %.9g\n", p.x, p.y, p.z);
    for (const Point3& p : data.texcoords) std::fprintf(file, "vt %.9g %.9g %.9g\n", p.x, p.y, p.z);
    size_t at = 0;
    for (size_t j = 0; j < data.degrees.size(); ++j) {
        const int degree = data.degrees[j];
        if (j == 0 || data.materials[j] != data.materials[j - 1])
            std::fprintf(file, "usemtl mat%d\n", data.materials[j]);
        std::fputc('f', file);
        for (int c = 0; c < degree; ++c, ++at) {
            if (data.texCorners.empty())
                std::fprintf(file, " %d", data.corners[at] + 1);
            else
                std::fprintf(file, " %d/%d", data.corners[at] + 1, data.texCorners[at] + 1);
        }
        std::fputc('\n', file);
    }
    return !std::ferror(file);
}

}  // namespace

ObjExportResult ExportObj(INode* node, TimeValue t, const std::string& path, int channel) {
    ObjExportResult result;
    if (!node) {
        result.error = path + ": no node to export";
        return result;
    }
    try {
        const ObjectState& os = node->EvalWorldState(t, TRUE);
        ObjData data;
        std::string why;
        if (!os.obj) {
            result.error = path + ": node \"" + node->GetName() + "\" holds no object";
            return result;
        }
        if (!FromObject(os.obj, t, channel, data, why)) {
            result.error = path + ": node \"" + node->GetName() + "\" " + why;
            return result;
        }
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            result.error = path + ": cannot be written: " + std::strerror(errno);
            return result;
        }
        const bool written = Write(data, file);
        if (std::fclose(file) != 0 || !written) {
            result.error = path + ": cannot be written";
            return result;
        }
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = path + ": " + e.what();
    }
    return result;
}
