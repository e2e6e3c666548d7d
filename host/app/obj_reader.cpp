#define TINYOBJLOADER_IMPLEMENTATION
#include "host/app/obj_reader.h"

#include <tiny_obj_loader.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// What the parser's callbacks see: the third texture coordinate, which its own arrays drop,
// and the usemtl name of each face.
struct CallbackPass {
    std::vector<Point3> texcoords;
    std::vector<int> faceMaterials;
    std::map<std::string, int> materialIds;
    std::string material;  // faces before any usemtl form a group of their own
    int shortFaces = 0;
};

void OnTexcoord(void* user, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z) {
    static_cast<CallbackPass*>(user)->texcoords.push_back(Point3(x, y, z));
}

void OnMaterial(void* user, const char* name, int) {
    static_cast<CallbackPass*>(user)->material = name ? name : "";
}

// Material ids follow the order in which faces first use each name.
void OnFace(void* user, tinyobj::index_t*, int corners) {
    CallbackPass& pass = *static_cast<CallbackPass*>(user);
    if (corners < 3) {
        ++pass.shortFaces;
        return;
    }
    const auto found = pass.materialIds.emplace(pass.material, int(pass.materialIds.size()));
    pass.faceMaterials.push_back(found.first->second);
}

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// OBJ groups are numbered from 1; the host keeps 32 groups as bits.
DWORD SmoothingMask(unsigned int group) {
    return group ? DWORD(1) << ((group - 1) % 32) : 0;
}

bool Fail(const std::string& path, const std::string& why, std::string& error) {
    error = path + ": " + why;
    return false;
}

}  // namespace

bool ReadObjFile(const std::string& path, ObjData& data, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(path, std::string("cannot be read: ") + std::strerror(errno), error);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (file.bad()) return Fail(path, "cannot be read", error);

    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    std::istringstream parsed(text);
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &parsed, nullptr, false))
        return Fail(path, FirstLine(err), error);

    CallbackPass pass;
    tinyobj::callback_t callbacks;
    callbacks.texcoord_cb = OnTexcoord;
    callbacks.usemtl_cb = OnMaterial;
    callbacks.index_cb = OnFace;
    std::istringstream again(text);
    tinyobj::LoadObjWithCallback(again, callbacks, &pass);
    if (pass.shortFaces > 0) return Fail(path, "a face has fewer than three corners", error);

    ObjData out;
    out.positions.reserve(attrib.vertices.size() / 3);
    for (size_t i = 0; i + 2 < attrib.vertices.size(); i += 3)
        out.positions.push_back(
            Point3(attrib.vertices[i], attrib.vertices[i + 1], attrib.vertices[i + 2]));
    if (pass.texcoords.size() != attrib.texcoords.size() / 2)
        return Fail(path, "its texture coordinates could not be read", error);
    out.texcoords = pass.texcoords;

    size_t withTexcoords = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        const tinyobj::mesh_t& mesh = shape.mesh;
        size_t at = 0;
        for (size_t f = 0; f < mesh.num_face_vertices.size(); ++f) {
            const int degree = mesh.num_face_vertices[f];
            out.degrees.push_back(degree);
            out.smoothing.push_back(SmoothingMask(mesh.smoothing_group_ids[f]));
            for (int c = 0; c < degree; ++c, ++at) {
                const tinyobj::index_t& index = mesh.indices[at];
                if (index.vertex_index < 0 || size_t(index.vertex_index) >= out.positions.size())
                    return Fail(path,
                                "face " + std::to_string(out.degrees.size()) +
                                    " refers to a vertex that does not exist",
                                error);
                if (index.texcoord_index >= 0 &&
                    size_t(index.texcoord_index) >= out.texcoords.size())
                    return Fail(path,
                                "face " + std::to_string(out.degrees.size()) +
                                    " refers to a texture coordinate that does not exist",
                                error);
                out.corners.push_back(index.vertex_index);
                out.texCorners.push_back(index.texcoord_index);
                withTexcoords += index.texcoord_index >= 0;
            }
        }
    }
    if (pass.faceMaterials.size() != out.degrees.size())
        return Fail(path, "its faces could not be read", error);
    out.materials = pass.faceMaterials;
    if (withTexcoords == 0)
        out.texCorners.clear();
    else if (withTexcoords != out.corners.size())
        return Fail(path, "some face corners have texture coordinates and others do not", error);

    data = std::move(out);
    return true;
}
