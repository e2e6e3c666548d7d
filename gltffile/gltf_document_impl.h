#pragma once

// What reading a document and writing it back share: for gltffile's own sources alone.

#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "gltffile/gltf_document.h"
#include "gltffile/tiny_gltf_config.h"

namespace gltf_internal {

inline std::string Str(size_t n) {
    return std::to_string(n);
}

// A column-major 4x4 transform.
struct Transform {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Transform Then(const Transform& local) const {  // this * local
        Transform r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                double s = 0;
                for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * local.m[c * 4 + k];
                r.m[c * 4 + row] = s;
            }
        return r;
    }
    double Determinant3() const {
        return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
               m[8] * (m[1] * m[6] - m[5] * m[2]);
    }
};

inline Transform LocalTransform(const tinygltf::Node& n) {
    Transform t;
    if (n.matrix.size() == 16) {
        std::copy(n.matrix.begin(), n.matrix.end(), t.m);
        return t;
    }
    double s[3] = {1, 1, 1}, q[4] = {0, 0, 0, 1}, p[3] = {0, 0, 0};
    if (n.scale.size() == 3) std::copy(n.scale.begin(), n.scale.end(), s);
    if (n.rotation.size() == 4) std::copy(n.rotation.begin(), n.rotation.end(), q);
    if (n.translation.size() == 3) std::copy(n.translation.begin(), n.translation.end(), p);
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                         2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                         2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) t.m[c * 4 + row] = r[c * 3 + row] * s[c];
    t.m[12] = p[0];
    t.m[13] = p[1];
    t.m[14] = p[2];
    return t;
}

inline std::string AttributeOf(int channel) {
    return channel == 0 ? "COLOR_0" : "TEXCOORD_" + std::to_string(channel - 1);
}

// A position of the document placed in the host's world: the node's world transform, then
// glTF's +Y up turned to the host's +Z up. Reading and writing back both place vertices here, so
// a vertex left alone compares equal bit for bit.
inline void PlaceInHost(const double* m, const unsigned char* row, float* host) {
    float f[3];
    std::memcpy(f, row, sizeof f);
    const double q[3] = {f[0], f[1], f[2]};
    double w[3];
    for (int r = 0; r < 3; ++r) w[r] = m[r] * q[0] + m[4 + r] * q[1] + m[8 + r] * q[2] + m[12 + r];
    host[0] = float(w[0]);
    host[1] = float(-w[2]);
    host[2] = float(w[1]);
}

struct ElementLayout {
    size_t componentSize = 0;
    size_t components = 0;
    size_t Size() const { return componentSize * components; }
};

inline bool Layout(const tinygltf::Accessor& a, ElementLayout& layout) {
    switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            layout.componentSize = 1;
            break;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            layout.componentSize = 2;
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            layout.componentSize = 4;
            break;
        default:
            return false;
    }
    switch (a.type) {
        case TINYGLTF_TYPE_SCALAR:
            layout.components = 1;
            break;
        case TINYGLTF_TYPE_VEC2:
            layout.components = 2;
            break;
        case TINYGLTF_TYPE_VEC3:
            layout.components = 3;
            break;
        case TINYGLTF_TYPE_VEC4:
        case TINYGLTF_TYPE_MAT2:
            layout.components = 4;
            break;
        case TINYGLTF_TYPE_MAT3:
            layout.components = 9;
            break;
        case TINYGLTF_TYPE_MAT4:
            layout.components = 16;
            break;
        default:
            return false;
    }
    return true;
}

// A URI with its %XX escapes decoded, as the library decodes it before reading the file.
inline std::string PercentDecoded(const std::string& uri) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

}  // namespace gltf_internal

struct GltfDocument::Impl {
    tinygltf::Model model;
    nlohmann::json document;  // the file's JSON as it was, for writing it back
    // The bytes of each buffer: the library's copy, or where they lie in what owner keeps.
    std::vector<std::pair<const unsigned char*, size_t>> bytes;
    std::shared_ptr<const void> owner;
    const unsigned char* Bytes(int buffer) const { return bytes[size_t(buffer)].first; }
    size_t Size(int buffer) const { return bytes[size_t(buffer)].second; }

    bool Check(std::string& why) const;
    bool CheckAccessor(size_t index, std::string& why) const;
    bool CheckNodes(std::string& why) const;
    // Every element of an accessor, components packed, sparse values applied.
    std::vector<unsigned char> Dense(const tinygltf::Accessor& a) const;
    // An accessor's elements where they lie in its buffer, `stride` bytes apart; null for one
    // with sparse values or no buffer view.
    const unsigned char* Rows(int accessor, size_t& stride) const;
    // Floats of an accessor's elements, `want` components each (missing ones 0).
    bool Floats(int accessor, size_t want, std::vector<float>& out, std::string& what) const;
    bool Indices(const tinygltf::Primitive& p, size_t vertices, std::vector<uint32_t>& out,
                 std::string& why) const;
    // The world transform of each node the default scene draws, made as Triangles makes it.
    std::vector<gltf_internal::Transform> Worlds() const;
    // Each vertex of a piece in the host's space, as Triangles places them, handed to visit(i,
    // xyz) until it gives false.
    template <class Visit>
    bool Placed(const GltfPiece& piece, const gltf_internal::Transform& world, Visit&& visit,
                std::string& why) const;
    // The positions, in their node's space, of each primitive (mesh, primitive) some of whose
    // vertices the host moved from where the document places them; none when nothing moved.
    // False, with the reason, where the document cannot take them.
    bool Moved(const GltfTriangles& layout, const float* positions,
               std::map<std::pair<int, int>, std::vector<float>>& local, std::string& why,
               unsigned threads = 1) const;
};
