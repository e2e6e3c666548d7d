#include "gltffile/gltf_document.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "gltffile/gltf_json.h"
#include "gltffile/tiny_gltf_config.h"

using nlohmann::json;

namespace {

// Required extensions that change nothing this reader takes from a file: materials, texture
// transforms, lights and image formats. Any other (compressed or quantized geometry above all)
// is refused by name.
bool ExtensionIsHarmless(const std::string& name) {
    static const char* const kPrefixes[] = {"KHR_materials_", "KHR_texture_transform",
                                            "KHR_lights_punctual", "KHR_texture_basisu",
                                            "EXT_texture_webp"};
    for (const char* prefix : kPrefixes)
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

std::string Str(size_t n) {
    return std::to_string(n);
}

// Elements a document's claims may add up to, so that a small file cannot make the host
// allocate without bound.
constexpr uint64_t kMostEmptyElements = uint64_t(1) << 26;

struct ElementLayout {
    size_t componentSize = 0;
    size_t components = 0;
    size_t Size() const { return componentSize * components; }
};

bool Layout(const tinygltf::Accessor& a, ElementLayout& layout) {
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

double Component(const unsigned char* p, int type, bool normalized) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? p[0] / 255.0 : p[0];
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const double v = static_cast<signed char>(p[0]);
            return normalized ? std::max(v / 127.0, -1.0) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? v / 65535.0 : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? std::max(v / 32767.0, -1.0) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
    return 0;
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

bool AllFinite(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

Transform LocalTransform(const tinygltf::Node& n) {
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

bool IsTriangleMode(int mode) {
    return mode == 4 || mode == 5 || mode == 6 || mode == -1;
}

// A URI with its %XX escapes decoded, as the library decodes it before reading the file.
std::string PercentDecoded(const std::string& uri) {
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

std::string AttributeOf(int channel) {
    return channel == 0 ? "COLOR_0" : "TEXCOORD_" + std::to_string(channel - 1);
}

struct LoadState {
    const GltfFileReader* reader = nullptr;
    std::string refused;
};

bool FileExistsCallback(const std::string& path, void* user) {
    auto* state = static_cast<LoadState*>(user);
    if (!GltfRelativeUriIsSafe(path)) {
        if (state->refused.empty())
            state->refused = "names \"" + path +
                             "\", which is no relative file path inside the document's folder";
        return false;
    }
    return true;
}

std::string ExpandCallback(const std::string& path, void*) {
    return path;
}

bool ReadCallback(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                  void* user) {
    auto* state = static_cast<LoadState*>(user);
    if (!GltfRelativeUriIsSafe(path) || !state->reader || !*state->reader) {
        if (err) *err = "not read";
        return false;
    }
    std::string why;
    if (!(*state->reader)(path, *out, why)) {
        if (err) *err = why;
        return false;
    }
    return true;
}

bool WriteCallback(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "this reader writes no file";
    return false;
}

bool KeepImageBytes(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                    const unsigned char*, int, void*) {
    return true;
}

// The deepest a document's arrays and objects may nest. The JSON and glTF libraries copy,
// convert and write values one call per level: a few KiB nesting thousands of levels deep
// would overflow the stack.
constexpr size_t kDeepestNesting = 128;

// Whether JSON text nests arrays and objects deeper than `most` levels; brackets in strings
// do not count. Strings are passed over by memchr: data URIs are most of a large text file.
bool NestsDeeperThan(const char* text, size_t size, size_t most) {
    size_t depth = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '"') {
            // A string ends at the next quote after an even run of backslashes; the run stops
            // at the opening quote at the latest.
            for (;;) {
                const void* quote = std::memchr(text + i + 1, '"', size - i - 1);
                if (!quote) return false;
                i = size_t(static_cast<const char*>(quote) - text);
                size_t slashes = 0;
                while (text[i - 1 - slashes] == '\\') ++slashes;
                if (slashes % 2 == 0) break;
            }
        } else if (c == '[' || c == '{') {
            if (++depth > most) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The length of the JSON chunk of a .glb, which starts at byte 20, or false.
bool GlbJson(const unsigned char* bytes, size_t size, size_t& length, std::string& why) {
    auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    if (size < 20) {
        why = "is too short for a binary glTF file";
        return false;
    }
    if (word(4) != 2) {
        why = "is binary glTF version " + std::to_string(word(4)) + ", not 2";
        return false;
    }
    if (word(8) != size) {
        why = "claims " + std::to_string(word(8)) + " bytes but has " + Str(size);
        return false;
    }
    length = word(12);
    if (word(16) != 0x4E4F534Au || length > size - 20) {
        why = "has no whole JSON chunk first";
        return false;
    }
    // The library checks a second chunk's length without its 8-byte header and would copy
    // up to 8 bytes past the file.
    const size_t at = 20 + length;
    if (size - at >= 8 && word(at) > size - at - 8) {
        why = "has a binary chunk of " + std::to_string(word(at)) +
              " bytes that runs past the end of the file";
        return false;
    }
    return true;
}

// A .glb's binary chunk where the library finds it, after the JSON chunk of `length` bytes;
// null when the file has none whole.
const unsigned char* GlbBinary(const unsigned char* bytes, size_t size, size_t length,
                               size_t& binary) {
    const size_t at = 20 + length;
    if (size < at + 8) return nullptr;
    uint32_t chunk, type;
    std::memcpy(&chunk, bytes + at, 4);
    std::memcpy(&type, bytes + at + 4, 4);
    if (type != 0x004E4942u || chunk < 4 || chunk % 4 || chunk > size - at - 8) return nullptr;
    binary = chunk;
    return bytes + at + 8;
}

// What the library is given, while it reads, in place of a buffer it would copy out of the
// binary chunk: three bytes of its own, so that it reads and checks the entry as it would
// the chunk's. An image in a buffer view is given as a file name, read by no one, so that
// the library takes no pointer into that buffer.
constexpr const char* kStandInUri = "data:application/octet-stream;base64,AAAA";
constexpr const char* kStandInImage = "in-place";

// Entries of a document swapped for stand-ins while the library reads it, and back after.
class StandIns {
public:
    StandIns() = default;
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;
    ~StandIns() {
        for (auto& [entry, was] : swapped) entry->swap(was);
    }
    void Swap(json& entry, json&& standIn) {
        entry.swap(standIn);
        swapped.emplace_back(&entry, std::move(standIn));
    }

private:
    std::vector<std::pair<json*, json>> swapped;
};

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

}  // namespace

bool GltfRelativeUriIsSafe(const std::string& path) {
    if (path.empty() || path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    if (path[0] == '/' || path[0] == '\\') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

struct GltfDocument::Impl {
    tinygltf::Model model;
    json document;  // the file's JSON as it was, for writing it back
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
    std::vector<Transform> Worlds() const;
    // Each vertex of a piece in the host's space, as Triangles places them, handed to visit(i,
    // xyz) until it gives false.
    template <class Visit>
    bool Placed(const GltfPiece& piece, const Transform& world, Visit&& visit,
                std::string& why) const;
    // The positions, in their node's space, of each primitive (mesh, primitive) some of whose
    // vertices the host moved from where the document places them; none when nothing moved.
    // False, with the reason, where the document cannot take them.
    bool Moved(const GltfTriangles& layout, const float* positions,
               std::map<std::pair<int, int>, std::vector<float>>& local, std::string& why,
               unsigned threads = 1) const;
};

GltfDocument::GltfDocument() : impl(new Impl) {}
GltfDocument::~GltfDocument() = default;

bool GltfDocument::Parse(const unsigned char* bytes, size_t size, const GltfFileReader& reader,
                         std::string& why) {
    return Parse(nullptr, bytes, size, reader, why);
}

bool GltfDocument::Parse(std::shared_ptr<const void> owner, const unsigned char* bytes, size_t size,
                         const GltfFileReader& reader, std::string& why) {
    try {
        if (size > 0x7FFFFFFF) {
            why = "is larger than 2 GB, more than a glTF file can be read as";
            return false;
        }
        const bool binary = size >= 4 && std::memcmp(bytes, "glTF", 4) == 0;
        const char* text = reinterpret_cast<const char*>(bytes);
        size_t length = size;
        if (binary) {
            if (!GlbJson(bytes, size, length, why)) return false;
            text += 20;
        }
        if (NestsDeeperThan(text, length, kDeepestNesting)) {
            why = "has JSON nested more than " + Str(kDeepestNesting) + " levels deep";
            return false;
        }
        if (!ParseJsonObject(text, length, impl->document)) {
            why = "is no glTF document: its JSON cannot be parsed";
            return false;
        }
        const json& doc = impl->document;
        const auto asset = doc.find("asset");
        if (asset == doc.end() || !asset->is_object() || !asset->contains("version") ||
            !(*asset)["version"].is_string() ||
            (*asset)["version"].get<std::string>().compare(0, 2, "2.") != 0) {
            why = "is no glTF 2.0 document (asset.version is not 2.x)";
            return false;
        }
        const auto required = doc.find("extensionsRequired");
        if (required != doc.end() && required->is_array())
            for (const json& e : *required)
                if (e.is_string() && !ExtensionIsHarmless(e.get<std::string>())) {
                    why = "requires the extension " + e.get<std::string>() +
                          ", which this reader does not support";
                    return false;
                }
        // The library takes the first byte of every buffer it reads.
        const auto buffers = doc.find("buffers");
        if (buffers != doc.end() && buffers->is_array())
            for (size_t i = 0; i < buffers->size(); ++i) {
                const json& buffer = (*buffers)[i];
                if (buffer.is_object() && buffer.contains("byteLength") &&
                    buffer["byteLength"].is_number() && buffer["byteLength"] == 0) {
                    why = "buffer " + Str(i) + " claims no bytes, where a buffer holds one or more";
                    return false;
                }
            }
        // Images in buffer views are handed to the library's image callback by a pointer it
        // takes without a bounds check: check them first.
        const auto images = doc.find("images");
        if (images != doc.end() && images->is_array()) {
            const json* views = doc.contains("bufferViews") ? &doc["bufferViews"] : nullptr;
            for (size_t i = 0; i < images->size(); ++i) {
                const json& image = (*images)[i];
                if (!image.is_object()) continue;
                if (image.contains("uri") && image["uri"].is_string()) {
                    const std::string uri = image["uri"].get<std::string>();
                    if (uri.compare(0, 5, "data:") != 0 &&
                        !GltfRelativeUriIsSafe(PercentDecoded(uri))) {
                        why = "image " + Str(i) + " names \"" + uri +
                              "\", which is no relative file path inside the document's folder";
                        return false;
                    }
                }
                if (!image.contains("bufferView")) continue;
                const json& v = image["bufferView"];
                if (!v.is_number_unsigned() || !views || !views->is_array() ||
                    v.get<uint64_t>() >= views->size()) {
                    why = "image " + Str(i) + " names no buffer view of the file";
                    return false;
                }
                const json& view = (*views)[v.get<size_t>()];
                const json* buffers = doc.contains("buffers") ? &doc["buffers"] : nullptr;
                if (!view.is_object() || !view.contains("buffer") ||
                    !view["buffer"].is_number_unsigned() || !buffers || !buffers->is_array() ||
                    view["buffer"].get<uint64_t>() >= buffers->size()) {
                    why = "image " + Str(i) + " is in a buffer view of no buffer";
                    return false;
                }
                const json& buffer = (*buffers)[view["buffer"].get<size_t>()];
                const uint64_t offset =
                    view.contains("byteOffset") && view["byteOffset"].is_number_unsigned()
                        ? view["byteOffset"].get<uint64_t>()
                        : 0;
                const uint64_t length =
                    view.contains("byteLength") && view["byteLength"].is_number_unsigned()
                        ? view["byteLength"].get<uint64_t>()
                        : 0;
                const uint64_t bufferLength = buffer.is_object() && buffer.contains("byteLength") &&
                                                      buffer["byteLength"].is_number_unsigned()
                                                  ? buffer["byteLength"].get<uint64_t>()
                                                  : 0;
                if (offset >= bufferLength || length > bufferLength - offset) {
                    why = "image " + Str(i) + " lies outside its buffer";
                    return false;
                }
            }
        }

        tinygltf::TinyGLTF loader;
        LoadState state;
        state.reader = &reader;
        loader.SetFsCallbacks(
            {&FileExistsCallback, &ExpandCallback, &ReadCallback, &WriteCallback, &state});
        loader.SetImageLoader(&KeepImageBytes, nullptr);
        loader.SetPreserveImageChannels(true);
        std::string err, warn;
        // The buffers the library would copy out of the binary chunk are read in place where
        // the bytes stay: only entries it would read without a fault, so that any it refuses
        // it still refuses in its own words.
        std::vector<std::pair<size_t, size_t>> placed;     // buffer, bytes
        std::vector<std::pair<size_t, int>> imagesPlaced;  // image, buffer view
        size_t binarySize = 0;
        const unsigned char* chunk =
            owner && binary ? GlbBinary(bytes, size, length, binarySize) : nullptr;
        StandIns standIns;
        json& document = impl->document;
        if (chunk && document.contains("buffers") && document["buffers"].is_array()) {
            json& buffers = document["buffers"];
            for (size_t i = 0; i < buffers.size(); ++i) {
                json& buffer = buffers[i];
                if (!buffer.is_object() || buffer.contains("uri") ||
                    !buffer.contains("byteLength") || !buffer["byteLength"].is_number_unsigned())
                    continue;
                const uint64_t claimed = buffer["byteLength"].get<uint64_t>();
                if (claimed == 0 || claimed > binarySize) continue;
                json standIn = buffer;
                standIn["byteLength"] = 3u;
                standIn["uri"] = kStandInUri;
                standIns.Swap(buffer, std::move(standIn));
                placed.emplace_back(i, size_t(claimed));
            }
        }
        if (!placed.empty() && document.contains("images") && document["images"].is_array()) {
            json& images = document["images"];
            for (size_t i = 0; i < images.size(); ++i) {
                json& image = images[i];
                // Checked above: a buffer view of the file, in a buffer of it.
                if (!image.is_object() || image.contains("uri") || !image.contains("bufferView"))
                    continue;
                json standIn = image;
                standIn.erase("bufferView");
                standIn["uri"] = kStandInImage;
                imagesPlaced.emplace_back(i, image["bufferView"].get<int>());
                standIns.Swap(image, std::move(standIn));
            }
        }
        const ParsedJson parsed(text, length, impl->document);
        const bool loaded = binary ? loader.LoadBinaryFromMemory(&impl->model, &err, &warn, bytes,
                                                                 static_cast<unsigned>(size), "",
                                                                 tinygltf::REQUIRE_VERSION)
                                   : loader.LoadASCIIFromString(&impl->model, &err, &warn, text,
                                                                static_cast<unsigned>(length), "",
                                                                tinygltf::REQUIRE_VERSION);
        if (!state.refused.empty()) {
            why = state.refused;
            return false;
        }
        if (!loaded) {
            while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
            const size_t line = err.find('\n');
            why = "is not a valid glTF file: " +
                  (err.empty() ? std::string("the library gave no reason") : err.substr(0, line));
            return false;
        }
        tinygltf::Model& model = impl->model;
        impl->bytes.clear();
        for (const tinygltf::Buffer& buffer : model.buffers)
            impl->bytes.emplace_back(buffer.data.data(), buffer.data.size());
        for (const auto& [i, claimed] : placed) {
            model.buffers[i].uri.clear();
            std::vector<unsigned char>().swap(model.buffers[i].data);
            impl->bytes[i] = {chunk, claimed};
        }
        for (const auto& [i, view] : imagesPlaced) {
            tinygltf::Image& image = model.images[i];
            const json& given = document["images"][i];
            image.uri.clear();
            image.bufferView = view;
            if (given.contains("mimeType") && given["mimeType"].is_string())
                image.mimeType = given["mimeType"].get<std::string>();
        }
        if (!placed.empty()) impl->owner = std::move(owner);
        return impl->Check(why);
    } catch (const std::bad_alloc&) {
        why = "is too large to be held in memory";
    } catch (const std::exception& e) {
        why = std::string("is not a valid glTF file: ") + e.what();
    }
    return false;
}

bool GltfDocument::Impl::CheckAccessor(size_t index, std::string& why) const {
    const tinygltf::Accessor& a = model.accessors[index];
    const std::string name = "accessor " + Str(index);
    ElementLayout layout;
    if (!Layout(a, layout)) {
        why = name + " has a component type or type glTF does not define";
        return false;
    }
    const uint64_t count = a.count;
    if (a.bufferView < 0) {
        if (count > kMostEmptyElements) {
            why = name + " claims " + Str(count) + " elements without a buffer view";
            return false;
        }
    } else {
        if (size_t(a.bufferView) >= model.bufferViews.size()) {
            why = name + " names buffer view " + Str(a.bufferView) + ", which the file lacks";
            return false;
        }
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        const uint64_t stride = v.byteStride ? v.byteStride : layout.Size();
        if (stride < layout.Size()) {
            why = name + " has elements of " + Str(layout.Size()) +
                  " bytes, more than the stride " + Str(stride) + " of its buffer view";
            return false;
        }
        if (a.byteOffset % layout.componentSize) {
            why = name + " is not aligned to its components";
            return false;
        }
        if (count > 0 &&
            (a.byteOffset > v.byteLength || count - 1 > (v.byteLength - a.byteOffset) / stride ||
             (count - 1) * stride + layout.Size() > v.byteLength - a.byteOffset)) {
            why = name + " runs past the end of buffer view " + Str(a.bufferView);
            return false;
        }
    }
    if (a.sparse.isSparse) {
        const auto& s = a.sparse;
        const uint64_t n = uint64_t(s.count);
        if (s.count <= 0 || n > count) {
            why = name + " has a sparse count that does not fit its " + Str(count) + " elements";
            return false;
        }
        size_t indexSize = 0;
        switch (s.indices.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                indexSize = 1;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                indexSize = 2;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                indexSize = 4;
                break;
            default:
                why = name + " has sparse indices that are no unsigned integers";
                return false;
        }
        const struct {
            int view;
            uint64_t offset, bytes;
            const char* what;
        } parts[] = {
            {s.indices.bufferView, uint64_t(s.indices.byteOffset), n * indexSize, "sparse indices"},
            {s.values.bufferView, uint64_t(s.values.byteOffset), n * layout.Size(),
             "sparse values"}};
        for (const auto& part : parts) {
            if (part.view < 0 || size_t(part.view) >= model.bufferViews.size()) {
                why = name + " has " + part.what + " in no buffer view of the file";
                return false;
            }
            const tinygltf::BufferView& v = model.bufferViews[part.view];
            if (part.offset > v.byteLength || part.bytes > v.byteLength - part.offset) {
                why = name + " has " + part.what + " past the end of buffer view " + Str(part.view);
                return false;
            }
        }
        const tinygltf::BufferView& iv = model.bufferViews[s.indices.bufferView];
        const unsigned char* p = Bytes(iv.buffer) + iv.byteOffset + s.indices.byteOffset;
        for (uint64_t i = 0; i < n; ++i) {
            const double at = Component(p + i * indexSize, s.indices.componentType, false);
            if (at >= double(count)) {
                why = name + " has a sparse index " + Str(size_t(at)) + " past its " + Str(count) +
                      " elements";
                return false;
            }
        }
    }
    return true;
}

bool GltfDocument::Impl::CheckNodes(std::string& why) const {
    const size_t n = model.nodes.size();
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const tinygltf::Node& node = model.nodes[i];
        const std::string name = "node " + Str(i);
        if (node.mesh >= 0 && size_t(node.mesh) >= model.meshes.size()) {
            why = name + " names mesh " + Str(node.mesh) + ", which the file lacks";
            return false;
        }
        if ((!node.matrix.empty() && node.matrix.size() != 16) ||
            (!node.scale.empty() && node.scale.size() != 3) ||
            (!node.rotation.empty() && node.rotation.size() != 4) ||
            (!node.translation.empty() && node.translation.size() != 3)) {
            why = name + " has a transform of the wrong number of values";
            return false;
        }
        if (!AllFinite(node.matrix) || !AllFinite(node.scale) || !AllFinite(node.rotation) ||
            !AllFinite(node.translation)) {
            why = name + " has a transform that is not finite";
            return false;
        }
        for (int child : node.children) {
            if (child < 0 || size_t(child) >= n) {
                why = name + " names child " + std::to_string(child) + ", which the file lacks";
                return false;
            }
            if (parent[child] >= 0) {
                why = "node " + std::to_string(child) + " is a child twice (of node " +
                      std::to_string(parent[child]) + " and node " + Str(i) +
                      "): the node graph is no tree";
                return false;
            }
            parent[child] = static_cast<int>(i);
        }
    }
    // With one parent each, a node whose chain of parents does not end is in a cycle.
    std::vector<char> state(n, 0);  // 1 on the current walk, 2 known to end at a root
    for (size_t i = 0; i < n; ++i) {
        std::vector<size_t> walk;
        for (size_t at = i; state[at] != 2;) {
            if (state[at] == 1) {
                why = "node " + Str(at) + " is its own ancestor: the node graph has a cycle";
                return false;
            }
            state[at] = 1;
            walk.push_back(at);
            if (parent[at] < 0) break;
            at = size_t(parent[at]);
        }
        for (size_t w : walk) state[w] = 2;
    }
    for (size_t s = 0; s < model.scenes.size(); ++s)
        for (int root : model.scenes[s].nodes) {
            if (root < 0 || size_t(root) >= n) {
                why = "scene " + Str(s) + " names node " + std::to_string(root) +
                      ", which the file lacks";
                return false;
            }
            if (parent[root] >= 0) {
                why = "scene " + Str(s) + " names node " + std::to_string(root) +
                      " as a root, but it is a child of node " + std::to_string(parent[root]);
                return false;
            }
        }
    if (model.defaultScene >= 0 && size_t(model.defaultScene) >= model.scenes.size()) {
        why = "names scene " + std::to_string(model.defaultScene) + ", which the file lacks";
        return false;
    }
    return true;
}

bool GltfDocument::Impl::Check(std::string& why) const {
    for (size_t i = 0; i < model.bufferViews.size(); ++i) {
        const tinygltf::BufferView& v = model.bufferViews[i];
        if (v.buffer < 0 || size_t(v.buffer) >= model.buffers.size()) {
            why = "buffer view " + Str(i) + " names buffer " + std::to_string(v.buffer) +
                  ", which the file lacks";
            return false;
        }
        const size_t size = Size(v.buffer);
        if (v.byteOffset > size || v.byteLength > size - v.byteOffset) {
            why = "buffer view " + Str(i) + " runs past the end of buffer " + Str(v.buffer) + " (" +
                  Str(size) + " bytes)";
            return false;
        }
    }
    for (size_t i = 0; i < model.accessors.size(); ++i)
        if (!CheckAccessor(i, why)) return false;
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        for (size_t p = 0; p < model.meshes[m].primitives.size(); ++p) {
            const tinygltf::Primitive& prim = model.meshes[m].primitives[p];
            const std::string name = "mesh " + Str(m) + " primitive " + Str(p);
            if (prim.material >= 0 && size_t(prim.material) >= model.materials.size()) {
                why = name + " names material " + std::to_string(prim.material) +
                      ", which the file lacks";
                return false;
            }
            if (prim.material > 0xFFFF) {
                why = name + " names material " + std::to_string(prim.material) +
                      ", above the host's 65535 material ids";
                return false;
            }
            if (prim.indices >= 0 && size_t(prim.indices) >= model.accessors.size()) {
                why = name + " names index accessor " + std::to_string(prim.indices) +
                      ", which the file lacks";
                return false;
            }
            auto checkSet = [&](const std::map<std::string, int>& set) {
                for (const auto& [attribute, accessor] : set)
                    if (accessor < 0 || size_t(accessor) >= model.accessors.size()) {
                        why = name + " names accessor " + std::to_string(accessor) + " for " +
                              attribute + ", which the file lacks";
                        return false;
                    }
                return true;
            };
            if (!checkSet(prim.attributes)) return false;
            for (const auto& target : prim.targets)
                if (!checkSet(target)) return false;
        }
    }
    return CheckNodes(why);
}

std::vector<unsigned char> GltfDocument::Impl::Dense(const tinygltf::Accessor& a) const {
    ElementLayout layout;
    Layout(a, layout);
    const size_t size = layout.Size();
    std::vector<unsigned char> out(a.count * size);
    if (a.bufferView >= 0) {
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        const size_t stride = v.byteStride ? v.byteStride : size;
        const unsigned char* p = Bytes(v.buffer) + v.byteOffset + a.byteOffset;
        for (size_t i = 0; i < a.count; ++i) std::memcpy(&out[i * size], p + i * stride, size);
    }
    if (a.sparse.isSparse) {
        const auto& s = a.sparse;
        const tinygltf::BufferView& iv = model.bufferViews[s.indices.bufferView];
        const tinygltf::BufferView& vv = model.bufferViews[s.values.bufferView];
        const unsigned char* ip = Bytes(iv.buffer) + iv.byteOffset + s.indices.byteOffset;
        const unsigned char* vp = Bytes(vv.buffer) + vv.byteOffset + s.values.byteOffset;
        const size_t indexSize =
            s.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
            : s.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                                                                                : 4;
        for (size_t i = 0; i < size_t(s.count); ++i) {
            const size_t at = size_t(Component(ip + i * indexSize, s.indices.componentType, false));
            std::memcpy(&out[at * size], vp + i * size, size);
        }
    }
    return out;
}

const unsigned char* GltfDocument::Impl::Rows(int index, size_t& stride) const {
    const tinygltf::Accessor& a = model.accessors[index];
    if (a.sparse.isSparse || a.bufferView < 0) return nullptr;
    ElementLayout layout;
    Layout(a, layout);
    const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
    stride = v.byteStride ? v.byteStride : layout.Size();
    return Bytes(v.buffer) + v.byteOffset + a.byteOffset;
}

bool GltfDocument::Impl::Floats(int index, size_t want, std::vector<float>& out,
                                std::string& what) const {
    const tinygltf::Accessor& a = model.accessors[index];
    ElementLayout layout;
    Layout(a, layout);
    out.assign(a.count * want, 0.0f);
    const size_t n = std::min(want, layout.components);
    auto notFinite = [&] {
        what = "accessor " + std::to_string(index) + " holds a number that is not finite";
        return false;
    };
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && !a.sparse.isSparse &&
        a.bufferView >= 0) {
        // Floats as they are, straight from the buffer.
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        const size_t stride = v.byteStride ? v.byteStride : layout.Size();
        const unsigned char* p = Bytes(v.buffer) + v.byteOffset + a.byteOffset;
        bool finite = true;
        for (size_t i = 0; i < a.count; ++i) {
            float* to = &out[i * want];
            std::memcpy(to, p + i * stride, n * sizeof(float));
            for (size_t c = 0; c < n; ++c) finite &= std::isfinite(to[c]);
        }
        return finite || notFinite();
    }
    const std::vector<unsigned char> bytes = Dense(a);
    for (size_t i = 0; i < a.count; ++i)
        for (size_t c = 0; c < n; ++c) {
            const double v = Component(&bytes[i * layout.Size() + c * layout.componentSize],
                                       a.componentType, a.normalized);
            if (!std::isfinite(v)) return notFinite();
            out[i * want + c] = float(v);
        }
    return true;
}

bool GltfDocument::Impl::Indices(const tinygltf::Primitive& p, size_t vertices,
                                 std::vector<uint32_t>& out, std::string& why) const {
    out.clear();
    if (p.indices < 0) {
        out.resize(vertices);
        for (size_t i = 0; i < vertices; ++i) out[i] = static_cast<uint32_t>(i);
        return true;
    }
    const tinygltf::Accessor& a = model.accessors[p.indices];
    if (a.type != TINYGLTF_TYPE_SCALAR ||
        (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
         a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
         a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
        why = "index accessor " + std::to_string(p.indices) + " holds no unsigned integers";
        return false;
    }
    ElementLayout layout;
    Layout(a, layout);
    out.resize(a.count);
    if (!a.sparse.isSparse && a.bufferView >= 0 &&
        a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        const size_t stride = v.byteStride ? v.byteStride : 4;
        const unsigned char* p = Bytes(v.buffer) + v.byteOffset + a.byteOffset;
        uint32_t most = 0;
        for (size_t i = 0; i < a.count; ++i) {
            std::memcpy(&out[i], p + i * stride, 4);
            most = std::max(most, out[i]);
        }
        if (a.count == 0 || most < vertices) return true;
    }
    const std::vector<unsigned char> bytes = Dense(a);
    for (size_t i = 0; i < a.count; ++i) {
        const double v = Component(&bytes[i * layout.Size()], a.componentType, false);
        if (v >= double(vertices)) {
            why = "index accessor " + std::to_string(p.indices) + " names vertex " +
                  Str(size_t(v)) + " of " + Str(vertices);
            return false;
        }
        out[i] = static_cast<uint32_t>(v);
    }
    return true;
}

namespace {

// The triangles of a list of primitive indices in the given mode.
void TrianglesOf(int mode, const std::vector<uint32_t>& in, std::vector<uint32_t>& out) {
    out.clear();
    if (mode == 5) {
        for (size_t i = 2; i < in.size(); ++i) {
            const bool odd = (i % 2) != 0;
            out.insert(out.end(), {in[i - 2 + odd], in[i - 1 - odd], in[i]});
        }
    } else if (mode == 6) {
        for (size_t i = 2; i < in.size(); ++i) out.insert(out.end(), {in[0], in[i - 1], in[i]});
    } else {
        out.assign(in.begin(), in.begin() + (in.size() / 3) * 3);
    }
}

// Appends `faces` faces of one material, make(t, corner, most) writing face t's three vertices
// and raising most to the largest index it read: into the layout's corners, or in runs into
// the sink's faces, which may make them side by side. Gives the largest index read.
template <class Make>
uint32_t PutFaces(GltfTriangles& out, GltfVertexSink* sink, size_t faces, int material,
                  Make&& make) {
    uint32_t most = 0;
    if (!sink) {
        const size_t first = out.corners.size();
        out.corners.resize(first + 3 * faces);
        uint32_t* corner = out.corners.data() + first;
        for (size_t t = 0; t < faces; ++t, corner += 3) make(t, corner, most);
        out.materials.resize(out.materials.size() + faces, material);
    } else {
        std::atomic<uint32_t> seen{0};
        const size_t base = out.faces;
        sink->ForEachRun(faces, [&](size_t first, size_t last) {
            constexpr size_t kRun = 1024;
            uint32_t run[3 * kRun];
            uint32_t mine = 0;
            for (size_t from = first; from < last; from += kRun) {
                const size_t n = std::min(kRun, last - from);
                for (size_t t = 0; t < n; ++t) make(from + t, run + 3 * t, mine);
                sink->Faces(base + from, run, n, material);
            }
            for (uint32_t was = seen.load();
                 was < mine && !seen.compare_exchange_weak(was, mine);) {
            }
        });
        most = seen.load();
    }
    out.faces += faces;
    return most;
}

// Takes back the last `faces` faces PutFaces appended.
void DropFaces(GltfTriangles& out, GltfVertexSink* sink, size_t faces) {
    if (!sink) {
        out.corners.resize(out.corners.size() - 3 * faces);
        out.materials.resize(out.materials.size() - faces);
    }
    out.faces -= faces;
}

}  // namespace

bool GltfDocument::Triangles(GltfTriangles& out, std::string& why) const {
    return Collect(out, nullptr, why);
}

bool GltfDocument::Triangles(GltfTriangles& out, GltfVertexSink& sink, std::string& why) const {
    return Collect(out, &sink, why);
}

bool GltfDocument::Collect(GltfTriangles& out, GltfVertexSink* sink, std::string& why) const {
    const tinygltf::Model& model = impl->model;
    out = GltfTriangles();
    if (model.scenes.empty()) return true;
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (int c = 0; c < kGltfChannels; ++c) names.push_back(AttributeOf(c));
        return names;
    }();
    try {
        struct Item {
            int node;
            Transform world;
        };
        std::vector<Item> stack;
        const auto& roots = model.scenes[scene].nodes;
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            stack.push_back({*it, Transform()});
        // With a sink, the counts come first, so that its arrays and the corners are made
        // once. What cannot be used is left to the checks below, which name what is wrong; a
        // scene past the limit goes to them without the sink.
        bool named[kGltfChannels] = {};
        if (sink) {
            uint64_t vertices = 0, faces = 0;
            std::vector<int> nodes(roots.rbegin(), roots.rend());
            while (!nodes.empty()) {
                const tinygltf::Node& node = model.nodes[nodes.back()];
                nodes.pop_back();
                nodes.insert(nodes.end(), node.children.rbegin(), node.children.rend());
                if (node.mesh < 0) continue;
                for (const tinygltf::Primitive& prim : model.meshes[node.mesh].primitives) {
                    const auto position = prim.attributes.find("POSITION");
                    if (!IsTriangleMode(prim.mode) || position == prim.attributes.end()) continue;
                    const uint64_t count = model.accessors[position->second].count;
                    const uint64_t listed =
                        prim.indices >= 0 ? model.accessors[prim.indices].count : count;
                    vertices += count;
                    faces += prim.mode == 5 || prim.mode == 6 ? (listed > 2 ? listed - 2 : 0)
                                                              : listed / 3;
                    for (int ch = 0; ch < kGltfChannels; ++ch)
                        named[ch] = named[ch] || prim.attributes.count(kNames[ch]) != 0;
                }
            }
            if (vertices > limit || faces > limit) {
                sink = nullptr;
            } else {
                if (!sink->Reserve(size_t(vertices), named, why)) return false;
                if (sink->TakesFaces()) {
                    if (!sink->ReserveFaces(size_t(faces), why)) return false;
                } else {
                    out.corners.reserve(size_t(faces) * 3);
                    out.materials.reserve(size_t(faces));
                }
            }
        }
        // Faces go to the sink when it takes them.
        GltfVertexSink* const faceSink = sink && sink->TakesFaces() ? sink : nullptr;
        // Conversion into the sink's arrays goes in the runs it makes.
        auto each = [&sink](size_t count, const std::function<void(size_t, size_t)>& work) {
            if (sink)
                sink->ForEachRun(count, work);
            else
                work(0, count);
        };
        std::vector<float> positions, values;
        std::vector<uint32_t> listed, triangles;
        uint64_t totalVertices = 0, totalFaces = 0;
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            const tinygltf::Node& node = model.nodes[item.node];
            const Transform world = item.world.Then(LocalTransform(node));
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
                stack.push_back({*it, world});
            if (node.mesh < 0) continue;
            const bool mirrored = world.Determinant3() < 0;
            const tinygltf::Mesh& mesh = model.meshes[node.mesh];
            for (size_t p = 0; p < mesh.primitives.size(); ++p) {
                const tinygltf::Primitive& prim = mesh.primitives[p];
                if (!IsTriangleMode(prim.mode)) continue;
                const std::string name =
                    "mesh " + std::to_string(node.mesh) + " primitive " + std::to_string(p);
                const auto position = prim.attributes.find("POSITION");
                if (position == prim.attributes.end()) {
                    why = name + " has no POSITION";
                    return false;
                }
                const tinygltf::Accessor& pa = model.accessors[position->second];
                if (pa.type != TINYGLTF_TYPE_VEC3 ||
                    pa.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
                    why = name + " has a POSITION that is no three floats";
                    return false;
                }
                const size_t count = pa.count;
                const uint64_t claimed =
                    prim.indices >= 0 ? model.accessors[prim.indices].count : count;
                if (count > limit - totalVertices || claimed > limit - totalFaces) {
                    why = "holds more triangles or vertices than the host can hold";
                    return false;
                }
                for (const auto& [attribute, accessor] : prim.attributes)
                    if (model.accessors[accessor].count != count) {
                        why = name + " has " + std::to_string(model.accessors[accessor].count) +
                              " " + attribute + " values for " + Str(count) + " vertices";
                        return false;
                    }
                for (size_t t = 0; t < prim.targets.size(); ++t)
                    for (const auto& [attribute, accessor] : prim.targets[t])
                        if (model.accessors[accessor].count != count) {
                            why = name + " has " + std::to_string(model.accessors[accessor].count) +
                                  " values of morph target " + Str(t) + " " + attribute + " for " +
                                  Str(count) + " vertices";
                            return false;
                        }
                const uint32_t base = static_cast<uint32_t>(out.vertices);
                const size_t firstFace = out.faces;
                const int material = prim.material < 0 ? 0 : prim.material;
                size_t faces = 0;
                // A list of 32-bit indices goes straight from the buffer to the corners; any
                // other, or one with an index past the vertices, through Indices.
                size_t stride = 0;
                const unsigned char* rows = prim.mode == 4 && prim.indices >= 0
                                                ? impl->Rows(prim.indices, stride)
                                                : nullptr;
                const tinygltf::Accessor* ia =
                    prim.indices >= 0 ? &model.accessors[prim.indices] : nullptr;
                if (rows && (ia->type != TINYGLTF_TYPE_SCALAR ||
                             ia->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
                    rows = nullptr;
                bool made = false;
                if (rows) {
                    // One pass: the corners are made while the indices are checked.
                    faces = ia->count / 3;
                    const int b = mirrored ? 2 : 1, c = mirrored ? 1 : 2;
                    uint32_t most = PutFaces(
                        out, faceSink, faces, material,
                        [&](size_t t, uint32_t* corner, uint32_t& seen) {
                            uint32_t tri[3];
                            for (int k = 0; k < 3; ++k)
                                std::memcpy(&tri[k], rows + (3 * t + k) * stride, 4);
                            seen = std::max(seen, std::max(tri[0], std::max(tri[1], tri[2])));
                            corner[0] = base + tri[0];
                            corner[1] = base + tri[b];
                            corner[2] = base + tri[c];
                        });
                    for (size_t i = 3 * faces; i < ia->count; ++i) {
                        uint32_t index;
                        std::memcpy(&index, rows + i * stride, 4);
                        most = std::max(most, index);
                    }
                    made = ia->count == 0 || most < count;
                    if (!made) DropFaces(out, faceSink, faces);
                }
                if (!made && prim.mode == 4 && prim.indices < 0) {
                    faces = count / 3;
                    PutFaces(out, faceSink, faces, material,
                             [&](size_t t, uint32_t* corner, uint32_t&) {
                                 const uint32_t at = base + static_cast<uint32_t>(3 * t);
                                 corner[0] = at;
                                 corner[1] = at + (mirrored ? 2 : 1);
                                 corner[2] = at + (mirrored ? 1 : 2);
                             });
                } else if (!made) {
                    if (!impl->Indices(prim, count, listed, why)) {
                        why = name + ": " + why;
                        return false;
                    }
                    if (prim.mode == 5 || prim.mode == 6) {
                        TrianglesOf(prim.mode, listed, triangles);
                    } else {
                        listed.resize(listed.size() / 3 * 3);
                        triangles.swap(listed);
                    }
                    faces = triangles.size() / 3;
                    PutFaces(out, faceSink, faces, material,
                             [&](size_t t, uint32_t* corner, uint32_t&) {
                                 corner[0] = base + triangles[3 * t];
                                 corner[1] = base + triangles[3 * t + (mirrored ? 2 : 1)];
                                 corner[2] = base + triangles[3 * t + (mirrored ? 1 : 2)];
                             });
                }
                totalVertices += count;
                totalFaces += faces;
                GltfPiece piece;
                piece.node = item.node;
                piece.mesh = node.mesh;
                piece.primitive = static_cast<int>(p);
                piece.firstVertex = out.vertices;
                piece.vertices = count;
                piece.firstFace = firstFace;
                piece.faces = faces;
                piece.mirrored = mirrored;
                float* host;
                if (sink) {
                    host = sink->Positions();
                    if (host) host += 3 * piece.firstVertex;
                } else {
                    out.positions.resize(out.positions.size() + 3 * count);
                    // Pointers, not elements: a primitive may have no vertices.
                    host = out.positions.data() + 3 * piece.firstVertex;
                }
                // Floats in place are read where they are; any other kind through Floats.
                rows = host ? impl->Rows(position->second, stride) : nullptr;
                bool given = true;
                if (host && !rows) {
                    if (!impl->Floats(position->second, 3, positions, why)) {
                        why = name + ": " + why;
                        return false;
                    }
                    rows = reinterpret_cast<const unsigned char*>(positions.data());
                    stride = 3 * sizeof(float);
                }
                const double* m = world.m;
                bool finite = true;
                if (host) {
                    // Every vertex is placed before any fault is named, so runs side by side
                    // find the same faults as one.
                    std::atomic<bool> allGiven{true}, allFinite{true};
                    each(count, [&](size_t first, size_t last) {
                        bool g = true, h = true;
                        float* to = host + 3 * first;
                        for (size_t i = first; i < last; ++i, to += 3) {
                            float f[3];
                            std::memcpy(f, rows + i * stride, sizeof f);
                            g &= std::isfinite(f[0]) && std::isfinite(f[1]) && std::isfinite(f[2]);
                            PlaceInHost(m, rows + i * stride, to);
                            h &= std::isfinite(to[0]) && std::isfinite(to[1]) &&
                                 std::isfinite(to[2]);
                        }
                        if (!g) allGiven = false;
                        if (!h) allFinite = false;
                    });
                    given = allGiven;
                    finite = allFinite;
                }
                if (!given && !impl->Floats(position->second, 3, positions, why)) {
                    why = name + ": " + why;
                    return false;
                }
                if (!finite) {
                    why = name + ": a vertex placed by node " + std::to_string(item.node) +
                          " is not finite";
                    return false;
                }
                for (int ch = 0; ch < kGltfChannels; ++ch) {
                    auto& values3 = out.channels[ch];
                    const auto at = prim.attributes.find(kNames[ch]);
                    if (sink && named[ch] && !sink->Channel(ch)) continue;
                    if (at == prim.attributes.end()) {
                        if (sink && named[ch]) {
                            float* zeros = sink->Channel(ch) + 3 * piece.firstVertex;
                            each(count, [&](size_t first, size_t last) {
                                std::fill(zeros + 3 * first, zeros + 3 * last, 0.0f);
                            });
                        } else if (!sink && !values3.empty())
                            values3.resize(out.positions.size(), 0.0f);
                        continue;
                    }
                    const tinygltf::Accessor& ca = model.accessors[at->second];
                    const bool fits =
                        ch == 0 ? (ca.type == TINYGLTF_TYPE_VEC3 || ca.type == TINYGLTF_TYPE_VEC4)
                                : ca.type == TINYGLTF_TYPE_VEC2;
                    const bool kind =
                        ca.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                        (ca.normalized &&
                         (ca.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                          ca.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT));
                    if (!fits || !kind) {
                        why = name + " has a " + at->first +
                              " that is no floats or normalized unsigned integers of its size";
                        return false;
                    }
                    float* to;
                    if (sink) {
                        to = sink->Channel(ch) + 3 * piece.firstVertex;
                    } else {
                        values3.resize((piece.firstVertex + count) * 3, 0.0f);
                        to = values3.data() + piece.firstVertex * 3;
                    }
                    const size_t given3 = ch == 0 ? 3 : 2;
                    rows = ca.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT
                               ? impl->Rows(at->second, stride)
                               : nullptr;
                    if (rows) {
                        std::atomic<bool> allRead{true};
                        each(count, [&](size_t first, size_t last) {
                            bool read = true;
                            float* at = to + 3 * first;
                            for (size_t i = first; i < last; ++i, at += 3) {
                                float v[3] = {0.0f, 0.0f, 0.0f};
                                std::memcpy(v, rows + i * stride, given3 * sizeof(float));
                                for (size_t c = 0; c < given3; ++c) read &= std::isfinite(v[c]);
                                // glTF puts the texture's origin top left; the host bottom left.
                                at[0] = v[0];
                                at[1] = ch == 0 ? v[1] : float(1.0 - double(v[1]));
                                at[2] = ch == 0 ? v[2] : 0.0f;
                            }
                            if (!read) allRead = false;
                        });
                        if (!allRead && !impl->Floats(at->second, 3, values, why)) {
                            why = name + ": " + why;
                            return false;
                        }
                        continue;
                    }
                    if (!impl->Floats(at->second, 3, values, why)) {
                        why = name + ": " + why;
                        return false;
                    }
                    each(count, [&](size_t first, size_t last) {
                        float* at = to + 3 * first;
                        for (size_t i = first; i < last; ++i, at += 3) {
                            const float* v = &values[3 * i];
                            // glTF puts the texture's origin top left; the host bottom left.
                            at[0] = v[0];
                            at[1] = ch == 0 ? v[1] : float(1.0 - double(v[1]));
                            at[2] = ch == 0 ? v[2] : 0.0f;
                        }
                    });
                }
                out.vertices += count;
                out.pieces.push_back(piece);
            }
        }
        if (!sink)
            for (auto& values3 : out.channels)
                if (!values3.empty()) values3.resize(out.positions.size(), 0.0f);
        return true;
    } catch (const std::bad_alloc&) {
        why = "is too large to be held in memory";
        out = GltfTriangles();
        return false;
    }
}

namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// Every byte of the parts as base64, as if they were one block.
std::string Base64(const GltfBytes& in) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.Size() + 2) / 3 * 4);
    unsigned char held[3];
    size_t kept = 0;
    auto group = [&](uint32_t v) {
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    };
    in.Write([&](const unsigned char* data, size_t size) {
        size_t i = 0;
        while (kept && kept < 3 && i < size) held[kept++] = data[i++];
        if (kept == 3) {
            group((uint32_t(held[0]) << 16) | (uint32_t(held[1]) << 8) | held[2]);
            kept = 0;
        }
        for (; i + 2 < size; i += 3)
            group((uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2]);
        while (i < size) held[kept++] = data[i++];
        return true;
    });
    if (kept) {
        const bool two = kept == 2;
        const uint32_t v = (uint32_t(held[0]) << 16) | (two ? uint32_t(held[1]) << 8 : 0);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

const unsigned char kZeros[4] = {0, 0, 0, 0};

// New data for a document's one buffer, and the buffer views and accessors over it. Each
// block is taken over as it is, not copied.
class BinaryBuilder {
public:
    BinaryBuilder(json& doc, GltfBytes& bytes) : doc(doc), bytes(bytes) {
        for (const char* list : {"bufferViews", "accessors"})
            if (!doc.contains(list) || !doc[list].is_array()) doc[list] = json::array();
    }

    template <class T>
    size_t View(std::vector<T>&& block, size_t stride, int target) {
        if (bytes.Size() % 4) bytes.Refer(kZeros, 4 - bytes.Size() % 4);
        const size_t size = block.size() * sizeof(T);
        json v = {{"buffer", 0}, {"byteOffset", bytes.Size()}, {"byteLength", size}};
        if (stride) v["byteStride"] = stride;
        if (target) v["target"] = target;
        bytes.Take(std::move(block));
        doc["bufferViews"].push_back(std::move(v));
        return doc["bufferViews"].size() - 1;
    }
    // The same for elements made as they are written.
    size_t View(size_t elements, size_t elementSize, GltfFill fill, int target) {
        if (bytes.Size() % 4) bytes.Refer(kZeros, 4 - bytes.Size() % 4);
        json v = {
            {"buffer", 0}, {"byteOffset", bytes.Size()}, {"byteLength", elements * elementSize}};
        if (target) v["target"] = target;
        bytes.Produce(elements, elementSize, std::move(fill));
        doc["bufferViews"].push_back(std::move(v));
        return doc["bufferViews"].size() - 1;
    }
    size_t Accessor(json a) {
        doc["accessors"].push_back(std::move(a));
        return doc["accessors"].size() - 1;
    }
    size_t Floats(std::vector<float>&& values, int components, bool bounds) {
        const size_t count = values.size() / components;
        std::vector<float> lo, hi;
        if (bounds && count) {
            lo.assign(values.begin(), values.begin() + components);
            hi = lo;
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < components; ++c) {
                    lo[c] = std::min(lo[c], values[i * components + c]);
                    hi[c] = std::max(hi[c], values[i * components + c]);
                }
        }
        return FloatAccessor(View(std::move(values), 0, kArrayBuffer), count, components, lo, hi);
    }
    // count elements of components floats, made by fill; lo and hi are their bounds, or empty.
    size_t Floats(size_t count, int components, GltfFill fill, const std::vector<float>& lo,
                  const std::vector<float>& hi) {
        const size_t view = View(count, components * sizeof(float), std::move(fill), kArrayBuffer);
        return FloatAccessor(view, count, components, lo, hi);
    }
    size_t Indices(std::vector<uint32_t>&& indices) {
        const size_t count = indices.size();
        return IndexAccessor(View(std::move(indices), 0, kElementArrayBuffer), count);
    }
    size_t Indices(size_t count, GltfFill fill) {
        return IndexAccessor(View(count, sizeof(uint32_t), std::move(fill), kElementArrayBuffer),
                             count);
    }

private:
    size_t FloatAccessor(size_t view, size_t count, int components, const std::vector<float>& lo,
                         const std::vector<float>& hi) {
        static const char* const kTypes[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
        json a = {{"bufferView", view},
                  {"componentType", TINYGLTF_COMPONENT_TYPE_FLOAT},
                  {"count", count},
                  {"type", kTypes[components]}};
        if (!lo.empty() && count) {
            a["min"] = lo;
            a["max"] = hi;
        }
        return Accessor(std::move(a));
    }
    size_t IndexAccessor(size_t view, size_t count) {
        return Accessor({{"bufferView", view},
                         {"componentType", TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                         {"count", count},
                         {"type", "SCALAR"}});
    }

    json& doc;
    GltfBytes& bytes;
};

// Fills pairs of floats with zeros.
void ZeroPairs(size_t, size_t count, unsigned char* to) {
    std::memset(to, 0, count * 2 * sizeof(float));
}

// The document with its one buffer: a .glb, or text with the buffer as a data URI.
void Serialize(json& doc, GltfBytes&& bin, bool binary, GltfBytes& out) {
    if (bin.Size() == 0) {
        doc.erase("buffers");
    } else {
        json buffer = {{"byteLength", bin.Size()}};
        if (!binary) buffer["uri"] = "data:application/octet-stream;base64," + Base64(bin);
        doc["buffers"] = json::array({std::move(buffer)});
    }
    std::string text = DumpJson(doc);
    out = GltfBytes();
    if (!binary) {
        out.Take(std::vector<unsigned char>(text.begin(), text.end()));
        return;
    }
    while (text.size() % 4) text += ' ';
    const size_t binPadded = (bin.Size() + 3) / 4 * 4;
    const size_t total = 12 + 8 + text.size() + (bin.Size() == 0 ? 0 : 8 + binPadded);
    std::vector<unsigned char> head;
    head.reserve(12 + 8 + text.size() + 8);
    auto word = [&](uint32_t v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        head.insert(head.end(), b, b + 4);
    };
    head.insert(head.end(), {'g', 'l', 'T', 'F'});
    word(2);
    word(static_cast<uint32_t>(total));
    word(static_cast<uint32_t>(text.size()));
    word(0x4E4F534Au);
    head.insert(head.end(), text.begin(), text.end());
    const size_t binSize = bin.Size();
    if (binSize) {
        word(static_cast<uint32_t>(binPadded));
        word(0x004E4942u);
    }
    out.Take(std::move(head));
    if (!binSize) return;
    out.Append(std::move(bin));
    out.Refer(kZeros, binPadded - binSize);
}

std::string MimeTypeOf(const std::string& uri) {
    std::string ext =
        uri.substr(uri.find_last_of('.') == std::string::npos ? uri.size() : uri.find_last_of('.'));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".webp") return "image/webp";
    if (ext == ".ktx2") return "image/ktx2";
    return "";
}

// A channel's value at a corner as glTF keeps it.
void GltfValue(int channel, const float* host, float* out) {
    out[0] = host[0];
    if (channel == 0) {
        out[1] = host[1];
        out[2] = host[2];
    } else {
        out[1] = 1.0f - host[1];
    }
}

// Where a kept primitive's vertices take their values of the channel, each vertex split where
// its corners need more than one: the map vertex (or corner) of each vertex (none for a vertex
// no face names, whose value is zeros), then the one of each copy, which `source` gives the
// vertex of. `indices` is made only when there is a copy, the corners before the first filled
// in then. The map vertices are those of mapCorners (host words, read as bytes), or, without
// them, one per corner. A vertex compares by its map vertex first: values are worked out only
// where two differ.
struct KeptChannel {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t> from;  // map vertex of each vertex, then of each copy
    std::vector<uint32_t> source, indices;
};

// The map vertex of each vertex found on threads, as SplitWhereNeeded finds it where no vertex
// needs a second value: false, with from as it was, where one does.
template <int C>
bool NoSplitOnThreads(const GltfPiece& piece, const uint32_t* layoutCorners, int channel,
                      const float* mapValues, const uint32_t* mapCorners, unsigned threads,
                      std::vector<uint32_t>& from) {
    constexpr uint32_t kNone = KeptChannel::kNone;
    constexpr size_t kChunk = size_t(1) << 16;
    const size_t all = 3 * piece.faces, n = piece.vertices, base = 3 * piece.firstFace;
    if (threads <= 1 || all < 4 * kChunk || all >= kNone) return false;
    const uint32_t* const corners = layoutCorners + base;
    const uint32_t first = static_cast<uint32_t>(piece.firstVertex);
    auto mapOf = [&](size_t i) {
        uint32_t m = static_cast<uint32_t>(base + i);
        if (mapCorners) std::memcpy(&m, mapCorners + base + i, 4);
        return m;
    };
    std::unique_ptr<std::atomic<uint32_t>[]> firstCorner(new std::atomic<uint32_t>[n]);
    const size_t vertexChunks = (n + kChunk - 1) / kChunk, chunks = (all + kChunk - 1) / kChunk;
    OnThreads(threads, vertexChunks, [&](size_t c) {
        for (size_t v = c * kChunk; v < std::min(n, (c + 1) * kChunk); ++v)
            firstCorner[v].store(kNone, std::memory_order_relaxed);
    });
    OnThreads(threads, chunks, [&](size_t c) {
        for (size_t i = c * kChunk; i < std::min(all, (c + 1) * kChunk); ++i) {
            std::atomic<uint32_t>& at = firstCorner[corners[i] - first];
            uint32_t was = at.load(std::memory_order_relaxed);
            while (i < was &&
                   !at.compare_exchange_weak(was, uint32_t(i), std::memory_order_relaxed))
                ;
        }
    });
    std::atomic<bool> split{false};
    OnThreads(threads, chunks, [&](size_t c) {
        for (size_t i = c * kChunk; i < std::min(all, (c + 1) * kChunk); ++i) {
            const uint32_t a =
                mapOf(firstCorner[corners[i] - first].load(std::memory_order_relaxed));
            const uint32_t b = mapOf(i);
            if (a == b) continue;
            float x[3], y[3];
            GltfValue(channel, mapValues + 3 * size_t(a), x);
            GltfValue(channel, mapValues + 3 * size_t(b), y);
            if (std::memcmp(x, y, C * sizeof(float)) != 0) split.store(true);
        }
    });
    if (split.load()) return false;
    from.resize(n);
    OnThreads(threads, vertexChunks, [&](size_t c) {
        for (size_t v = c * kChunk; v < std::min(n, (c + 1) * kChunk); ++v) {
            const uint32_t corner = firstCorner[v].load(std::memory_order_relaxed);
            from[v] = corner == kNone ? kNone : mapOf(corner);
        }
    });
    return true;
}

template <int C>
void SplitWhereNeeded(const GltfPiece& piece, const uint32_t* layoutCorners, int channel,
                      const float* mapValues, const uint32_t* mapCorners, KeptChannel& out,
                      unsigned threads) {
    if (NoSplitOnThreads<C>(piece, layoutCorners, channel, mapValues, mapCorners, threads,
                            out.from))
        return;
    constexpr uint32_t kNone = KeptChannel::kNone;
    const size_t n = piece.vertices;
    std::vector<uint32_t>& from = out.from;
    std::vector<uint32_t>& source = out.source;
    std::vector<uint32_t>& indices = out.indices;
    from.assign(n, kNone);
    std::vector<uint32_t> nextCopy, firstCopy;
    const uint32_t* const corners = layoutCorners + 3 * piece.firstFace;
    const uint32_t first = static_cast<uint32_t>(piece.firstVertex);
    // The host swapped corners 1 and 2 of a mirrored instance.
    const bool mirrored = piece.mirrored;
    auto slot = [mirrored](int k) { return mirrored && k ? 3 - k : k; };
    auto same = [&](uint32_t a, uint32_t b) {
        if (a == b) return true;
        float x[3], y[3];
        GltfValue(channel, mapValues + 3 * size_t(a), x);
        GltfValue(channel, mapValues + 3 * size_t(b), y);
        return std::memcmp(x, y, C * sizeof(float)) == 0;
    };
    // Until a vertex needs a second value, no corner needs more than its vertex.
    const size_t all = 3 * piece.faces;
    const size_t base = 3 * piece.firstFace;
    uint32_t* const at = from.data();
    size_t unsplit = 0;
    for (; unsplit < all; ++unsplit) {
        const uint32_t v = corners[unsplit] - first;
        uint32_t mapVertex = static_cast<uint32_t>(base + unsplit);
        if (mapCorners) std::memcpy(&mapVertex, mapCorners + base + unsplit, 4);
        if (at[v] == kNone) at[v] = mapVertex;
        if (at[v] != mapVertex && !same(at[v], mapVertex)) break;
    }
    for (size_t f = unsplit / 3; f < piece.faces; ++f)
        for (int k = f == unsplit / 3 ? int(unsplit % 3) : 0; k < 3; ++k) {
            const size_t corner = 3 * (piece.firstFace + f) + k;
            const uint32_t v = corners[3 * f + k] - first;
            uint32_t mapVertex = static_cast<uint32_t>(corner);
            if (mapCorners) std::memcpy(&mapVertex, mapCorners + corner, 4);
            if (from[v] == kNone) from[v] = mapVertex;
            if (same(from[v], mapVertex)) {
                if (!indices.empty()) indices[3 * f + slot(k)] = v;
                continue;
            }
            if (firstCopy.empty()) firstCopy.assign(n, kNone);
            uint32_t c = firstCopy[v];
            while (c != kNone && !same(from[n + c], mapVertex)) c = nextCopy[c];
            if (c == kNone) {
                c = static_cast<uint32_t>(source.size());
                source.push_back(v);
                nextCopy.push_back(firstCopy[v]);
                firstCopy[v] = c;
                from.push_back(mapVertex);
            }
            if (indices.empty()) {
                indices.resize(piece.faces * 3);
                for (size_t e = 0; e <= f; ++e)
                    for (int j = 0; j < (e < f ? 3 : k); ++j)
                        indices[3 * e + slot(j)] = corners[3 * e + j] - first;
            }
            indices[3 * f + slot(k)] = static_cast<uint32_t>(n + c);
        }
}

// Called in a catch (...) of a write: the exception being handled as its reason; any other
// kind goes on.
void WriteFailed(std::string& why) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        why = "cannot be written: the host is out of memory";
    } catch (const std::exception& e) {
        why = std::string("cannot be written: ") + e.what();
    }
}

}  // namespace

void GltfBytes::Refer(const void* data, size_t count) {
    if (!count) return;
    parts.push_back({static_cast<const unsigned char*>(data), count, 1, nullptr});
    size += count;
}

void GltfBytes::Produce(size_t elements, size_t elementSize, GltfFill fill) {
    if (!elements) return;
    if (elementSize == 0 || elementSize > kPieceBytes) throw std::length_error("element size");
    parts.push_back({nullptr, elements * elementSize, elementSize, std::move(fill)});
    size += elements * elementSize;
}

void GltfBytes::Append(GltfBytes&& other) {
    parts.insert(parts.end(), std::make_move_iterator(other.parts.begin()),
                 std::make_move_iterator(other.parts.end()));
    owned.insert(owned.end(), std::make_move_iterator(other.owned.begin()),
                 std::make_move_iterator(other.owned.end()));
    size += other.size;
    other = GltfBytes();
}

namespace {

// Threads kept for the writers' work on large arrays: starting and ending a thread costs
// milliseconds under wine, far more than a piece of the work. One job at a time runs on them;
// each helper of it calls its work once. They are never ended: the process ends them.
class Helpers {
public:
    static Helpers& Get() {
        static Helpers* const helpers = new Helpers;
        return *helpers;
    }

    // Holds the helpers for one job at a time.
    class Job {
    public:
        // Starts work on up to `count` helpers; Started says on how many.
        Job(unsigned count, std::function<void()> work) : hold(Get().jobs) {
            Get().Begin(count, std::move(work));
        }
        ~Job() { Get().End(); }
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        unsigned Started() const { return Get().wanted; }

    private:
        std::lock_guard<std::mutex> hold;
    };

private:
    void Begin(unsigned count, std::function<void()> work) {
        std::lock_guard<std::mutex> hold(lock);
        while (threads.size() < count) {
            try {
                threads.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
        }
        job = std::move(work);
        wanted = unsigned(std::min<size_t>(count, threads.size()));
        taken = 0;
        finished.store(0);
        ++generation;
        wake.notify_all();
    }
    // Lets no more helpers take the job and waits for those that did.
    void End() {
        unsigned took;
        {
            std::lock_guard<std::mutex> hold(lock);
            wanted = took = taken;
        }
        while (finished.load() < took) std::this_thread::yield();
        std::lock_guard<std::mutex> hold(lock);
        job = nullptr;
    }
    void Serve() {
        uint64_t seen = 0;
        for (;;) {
            std::function<void()>* work;
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return generation != seen && taken < wanted; });
                seen = generation;
                ++taken;
                work = &job;
            }
            (*work)();
            finished.fetch_add(1);
        }
    }

    std::mutex jobs;  // one job at a time
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::thread> threads;
    std::function<void()> job;
    uint64_t generation = 0;
    unsigned wanted = 0, taken = 0;
    std::atomic<unsigned> finished{0};
};

// Calls work(chunk) for each of chunks on up to `threads` threads, the caller's among them;
// work must not throw.
template <class Work>
void OnThreads(unsigned threads, size_t chunks, const Work& work) {
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t c; (c = next.fetch_add(1)) < chunks;) work(c);
    };
    if (threads <= 1 || chunks <= 1) return run();
    Helpers::Job job(unsigned(std::min<size_t>(threads - 1, chunks - 1)), run);
    run();
}

// What goes into the file, in order: spans written from where they are, and pieces gathered in
// a buffer of their own from small parts and made ones.
struct WrittenPiece {
    const unsigned char* direct = nullptr;  // null: gathered from segments
    size_t size = 0;
    size_t firstSegment = 0, segments = 0;
};
struct GltfSegment {
    size_t part, first, count, at;  // made elements [first, first + count), or bytes, to `at`
};

}  // namespace

bool GltfBytes::Write(const std::function<bool(const unsigned char* data, size_t size)>& write,
                      unsigned threads) const {
    // Small parts and made ones gather in one piece; a long span goes out from where it is.
    const size_t room = std::min(size, kPieceBytes);
    std::vector<WrittenPiece> pieces;
    std::vector<GltfSegment> segments;
    size_t used = 0;
    // Segments are numbered as they come: a piece's are the last ones since the one before.
    size_t opened = 0;
    auto flush = [&] {
        if (used) pieces.push_back({nullptr, used, opened, segments.size() - opened});
        opened = segments.size();
        used = 0;
    };
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        if (part.data && part.size >= kPieceBytes / 4) {
            flush();
            pieces.push_back({part.data, part.size, 0, 0});
            continue;
        }
        if (part.data) {
            if (room - used < part.size) flush();
            segments.push_back({p, 0, part.size, used});
            used += part.size;
            continue;
        }
        const size_t elements = part.size / part.elementSize;
        for (size_t first = 0; first < elements;) {
            size_t fits = (room - used) / part.elementSize;
            if (fits == 0) {
                flush();
                fits = room / part.elementSize;
            }
            const size_t count = std::min(fits, elements - first);
            segments.push_back({p, first, count, used});
            used += count * part.elementSize;
            first += count;
        }
    }
    flush();
    auto gather = [&](const WrittenPiece& piece, unsigned char* to) {
        for (size_t i = piece.firstSegment; i < piece.firstSegment + piece.segments; ++i) {
            const GltfSegment& g = segments[i];
            const Part& part = parts[g.part];
            if (part.data)
                std::memcpy(to + g.at, part.data, g.count);
            else
                part.fill(g.first, g.count, to + g.at);
        }
    };
    size_t gathered = 0;
    for (const WrittenPiece& piece : pieces) gathered += piece.direct ? 0 : 1;
    auto inOrder = [&] {
        std::vector<unsigned char> buffer(room);
        for (const WrittenPiece& piece : pieces) {
            if (!piece.direct) gather(piece, buffer.data());
            if (!write(piece.direct ? piece.direct : buffer.data(), piece.size)) return false;
        }
        return true;
    };
    threads = unsigned(std::min<size_t>(threads, gathered / 2));
    if (threads <= 1) return inOrder();
    // Pieces are gathered on threads, a few ahead of the one being written, and written in order.
    std::vector<size_t> order;  // the piece of each gathered one
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].direct) order.push_back(i);
    const size_t slots = size_t(threads) * 2;
    std::vector<std::vector<unsigned char>> buffers(slots, std::vector<unsigned char>(room));
    // Waits spin and yield: a wait on the system for each of a few hundred pieces costs more
    // than the pieces.
    std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[order.size()]);
    for (size_t i = 0; i < order.size(); ++i) ready[i].store(false);
    std::atomic<size_t> next{0}, written{0};  // gathered pieces claimed, and written out
    std::atomic<bool> stopped{false};
    std::mutex failing;
    std::exception_ptr failure;
    auto work = [&] {
        for (;;) {
            const size_t g = next.fetch_add(1);
            if (g >= order.size()) return;
            while (!stopped.load() && g >= written.load() + slots) std::this_thread::yield();
            if (stopped.load()) return;
            try {
                gather(pieces[order[g]], buffers[g % slots].data());
            } catch (...) {
                std::lock_guard<std::mutex> hold(failing);
                if (!failure) failure = std::current_exception();
                stopped.store(true);
                return;
            }
            ready[g].store(true);
        }
    };
    bool ok = true;
    size_t g = 0;
    {
        Helpers::Job job(threads, work);
        if (job.Started() == 0) return inOrder();
        // Whatever ends the writing, the helpers stop before the job waits for them.
        struct Stop {
            std::atomic<bool>& stopped;
            ~Stop() { stopped.store(true); }
        } stop{stopped};
        for (const WrittenPiece& piece : pieces) {
            if (piece.direct) {
                ok = write(piece.direct, piece.size);
            } else {
                while (!stopped.load() && !ready[g].load()) std::this_thread::yield();
                if (stopped.load()) break;
                ok = write(buffers[g % slots].data(), piece.size);
                written.store(++g);
            }
            if (!ok) break;
        }
    }  // the helpers are done
    if (failure) std::rethrow_exception(failure);
    return ok && g == order.size();
}

std::vector<unsigned char> GltfBytes::Joined() const {
    std::vector<unsigned char> out;
    out.reserve(size);
    Write([&out](const unsigned char* data, size_t count) {
        out.insert(out.end(), data, data + count);
        return true;
    });
    return out;
}

std::vector<Transform> GltfDocument::Impl::Worlds() const {
    std::vector<Transform> worlds(model.nodes.size());
    if (model.scenes.empty()) return worlds;
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    std::vector<std::pair<int, Transform>> stack;
    for (int root : model.scenes[scene].nodes) stack.push_back({root, Transform()});
    while (!stack.empty()) {
        const auto [at, parent] = stack.back();
        stack.pop_back();
        worlds[at] = parent.Then(LocalTransform(model.nodes[at]));
        for (int child : model.nodes[at].children) stack.push_back({child, worlds[at]});
    }
    return worlds;
}

namespace {

// Whether two points are the same floats bit for bit; inlined, unlike a call of memcmp.
bool SameBits(const float* a, const float* b) {
    uint32_t x[3], y[3];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

}  // namespace

template <class Visit>
bool GltfDocument::Impl::Placed(const GltfPiece& piece, const Transform& world, Visit&& visit,
                                std::string& why) const {
    const int accessor =
        model.meshes[piece.mesh].primitives[piece.primitive].attributes.at("POSITION");
    size_t stride = 0;
    const unsigned char* rows = Rows(accessor, stride);
    std::vector<float> floats;
    if (!rows) {
        if (!Floats(accessor, 3, floats, why)) return false;
        rows = reinterpret_cast<const unsigned char*>(floats.data());
        stride = 3 * sizeof(float);
    }
    for (size_t i = 0; i < piece.vertices; ++i) {
        float host[3];
        PlaceInHost(world.m, rows + i * stride, host);
        if (!visit(i, host)) break;
    }
    return true;
}

bool GltfDocument::Impl::Moved(const GltfTriangles& layout, const float* positions,
                               std::map<std::pair<int, int>, std::vector<float>>& local,
                               std::string& why, unsigned threads) const {
    local.clear();
    const std::vector<Transform> worlds = Worlds();
    std::map<std::pair<int, int>, int> instances;
    std::set<std::pair<int, int>> moved;
    for (const GltfPiece& piece : layout.pieces) {
        const std::pair<int, int> key(piece.mesh, piece.primitive);
        ++instances[key];
        if (moved.count(key)) continue;
        const float* const at = positions + 3 * piece.firstVertex;
        bool same = true;
        size_t stride = 0;
        const unsigned char* const rows = Rows(
            model.meshes[piece.mesh].primitives[piece.primitive].attributes.at("POSITION"), stride);
        constexpr size_t kChunk = size_t(1) << 14;
        if (rows && threads > 1 && piece.vertices >= 4 * kChunk) {
            // Side by side: each vertex compares on its own.
            std::atomic<bool> differs{false};
            const double* const m = worlds[piece.node].m;
            OnThreads(threads, (piece.vertices + kChunk - 1) / kChunk, [&](size_t c) {
                const size_t last = std::min(piece.vertices, (c + 1) * kChunk);
                for (size_t i = c * kChunk; i < last && !differs.load(std::memory_order_relaxed);
                     ++i) {
                    float host[3];
                    PlaceInHost(m, rows + i * stride, host);
                    if (!SameBits(at + 3 * i, host)) differs.store(true);
                }
            });
            same = !differs.load();
        } else {
            auto compare = [&](size_t i, const float* host) {
                same = SameBits(at + 3 * i, host);
                return same;
            };
            if (!Placed(piece, worlds[piece.node], compare, why)) return false;
        }
        if (!same) moved.insert(key);
    }
    if (moved.empty()) return true;
    // An accessor named anywhere else would no longer say the same for both.
    std::vector<int> uses(model.accessors.size(), 0);
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& prim : mesh.primitives) {
            for (const auto& named : prim.attributes) ++uses[named.second];
            for (const auto& target : prim.targets)
                for (const auto& named : target) ++uses[named.second];
            if (prim.indices >= 0) ++uses[prim.indices];
        }
    for (const GltfPiece& piece : layout.pieces) {
        const std::pair<int, int> key(piece.mesh, piece.primitive);
        if (!moved.count(key)) continue;
        const std::string name =
            "mesh " + std::to_string(piece.mesh) + " primitive " + std::to_string(piece.primitive);
        const int accessor =
            model.meshes[piece.mesh].primitives[piece.primitive].attributes.at("POSITION");
        const tinygltf::Accessor& a = model.accessors[accessor];
        if (a.sparse.isSparse || a.bufferView < 0) {
            why = name + " keeps its positions as sparse values or in no buffer view";
            return false;
        }
        if (uses[accessor] > 1) {
            why = name + " shares its POSITION accessor " + std::to_string(accessor) +
                  " with other data";
            return false;
        }
        // The inverse of the node's world transform, from the host's +Z up to glTF's +Y up.
        const double* m = worlds[piece.node].m;
        const double det = worlds[piece.node].Determinant3();
        const double inv[9] = {
            (m[5] * m[10] - m[9] * m[6]) / det, (m[8] * m[6] - m[4] * m[10]) / det,
            (m[4] * m[9] - m[8] * m[5]) / det,  (m[9] * m[2] - m[1] * m[10]) / det,
            (m[0] * m[10] - m[8] * m[2]) / det, (m[8] * m[1] - m[0] * m[9]) / det,
            (m[1] * m[6] - m[5] * m[2]) / det,  (m[4] * m[2] - m[0] * m[6]) / det,
            (m[0] * m[5] - m[4] * m[1]) / det};
        bool finite = true;
        // A vertex the host left where it was keeps the document's own values.
        std::vector<float> values;
        if (!Floats(accessor, 3, values, why)) return false;
        const float* const at = positions + 3 * piece.firstVertex;
        auto undo = [&](size_t i, const float* was) {
            const float* host = at + 3 * i;
            if (SameBits(host, was)) return true;
            const double w[3] = {double(host[0]) - m[12], double(host[2]) - m[13],
                                 -double(host[1]) - m[14]};
            for (int r = 0; r < 3; ++r) {
                values[3 * i + r] =
                    float(inv[3 * r] * w[0] + inv[3 * r + 1] * w[1] + inv[3 * r + 2] * w[2]);
                finite &= std::isfinite(values[3 * i + r]);
            }
            return finite;
        };
        if (!Placed(piece, worlds[piece.node], undo, why)) return false;
        if (!finite) {
            why = name + " is placed by node " + std::to_string(piece.node) +
                  ", whose transform cannot be undone";
            return false;
        }
        const auto known = local.find(key);
        if (known == local.end()) {
            local.emplace(key, std::move(values));
        } else if (known->second != values) {
            why = name + " is drawn by " + std::to_string(instances[key]) +
                  " nodes, whose vertices now differ";
            return false;
        }
    }
    return true;
}

GltfPositions GltfDocument::ComparePositions(const GltfTriangles& layout, const float* positions,
                                             std::string& why, unsigned threads) const {
    try {
        std::map<std::pair<int, int>, std::vector<float>> local;
        if (!impl->Moved(layout, positions, local, why, threads)) return GltfPositions::NotHeld;
        return local.empty() ? GltfPositions::Same : GltfPositions::Held;
    } catch (...) {
        WriteFailed(why);
    }
    return GltfPositions::Failed;
}

bool GltfDocument::WriteWithChannel(const GltfTriangles& layout, int channel,
                                    const float* cornerValues, bool binary,
                                    const GltfFileReader& reader, std::vector<unsigned char>& out,
                                    std::string& why) const {
    GltfBytes parts;
    if (!WriteWithChannel(layout, channel, cornerValues, nullptr, binary, reader, parts, why))
        return false;
    try {
        out = parts.Joined();
        return true;
    } catch (...) {
        WriteFailed(why);
    }
    return false;
}

bool GltfDocument::WriteWithChannel(const GltfTriangles& layout, int channel,
                                    const float* mapValues, const uint32_t* mapCorners, bool binary,
                                    const GltfFileReader& reader, GltfBytes& out, std::string& why,
                                    const float* positions, unsigned threads) const {
    try {
        const tinygltf::Model& model = impl->model;
        std::map<std::pair<int, int>, std::vector<float>> local;
        if (positions && !impl->Moved(layout, positions, local, why)) return false;
        json doc = impl->document;
        // Every buffer goes into the one the output has, in order, each where it starts.
        GltfBytes bin;
        std::vector<size_t> base(model.buffers.size());
        for (size_t b = 0; b < model.buffers.size(); ++b) {
            if (bin.Size() % 4) bin.Refer(kZeros, 4 - bin.Size() % 4);
            base[b] = bin.Size();
            bin.Refer(impl->Bytes(int(b)), impl->Size(int(b)));
        }
        if (doc.contains("bufferViews") && doc["bufferViews"].is_array())
            for (size_t i = 0; i < doc["bufferViews"].size() && i < model.bufferViews.size(); ++i) {
                json& v = doc["bufferViews"][i];
                v["buffer"] = 0;
                v["byteOffset"] =
                    base[model.bufferViews[i].buffer] + model.bufferViews[i].byteOffset;
            }
        BinaryBuilder builder(doc, bin);
        // Moved positions take the place of a POSITION accessor, which keeps all else it says.
        auto movedPositions = [&](int accessor, std::vector<float>&& values) {
            float lo[3], hi[3];
            for (int c = 0; c < 3; ++c) lo[c] = hi[c] = values[c];
            for (size_t i = 0; i < values.size(); ++i) {
                lo[i % 3] = std::min(lo[i % 3], values[i]);
                hi[i % 3] = std::max(hi[i % 3], values[i]);
            }
            json copy = doc["accessors"][accessor];
            copy.erase("sparse");
            copy.erase("byteOffset");
            copy["count"] = values.size() / 3;
            copy["min"] = {lo[0], lo[1], lo[2]};
            copy["max"] = {hi[0], hi[1], hi[2]};
            copy["bufferView"] = builder.View(std::move(values), 0, kArrayBuffer);
            return builder.Accessor(std::move(copy));
        };
        std::set<std::pair<int, int>> placed;
        // Image files beside the input go inside the output, as they are.
        if (doc.contains("images") && doc["images"].is_array())
            for (json& image : doc["images"]) {
                if (!image.is_object() || !image.contains("uri") || !image["uri"].is_string())
                    continue;
                const std::string uri = image["uri"].get<std::string>();
                const std::string mime = MimeTypeOf(uri);
                const std::string decoded = PercentDecoded(uri);
                std::vector<unsigned char> bytes;
                std::string unread;
                if (uri.compare(0, 5, "data:") == 0 || mime.empty() ||
                    !GltfRelativeUriIsSafe(decoded) || !reader || !reader(decoded, bytes, unread))
                    continue;
                image.erase("uri");
                image["bufferView"] = builder.View(std::move(bytes), 0, 0);
                image["mimeType"] = mime;
            }

        const int components = channel == 0 ? 3 : 2;
        const std::string attribute = AttributeOf(channel);
        std::vector<std::pair<int, int>> done;
        for (const GltfPiece& piece : layout.pieces) {
            if (channel < 0) break;
            const std::pair<int, int> key(piece.mesh, piece.primitive);
            if (piece.faces == 0 || std::find(done.begin(), done.end(), key) != done.end())
                continue;
            done.push_back(key);
            const size_t n = piece.vertices;
            auto split = std::make_shared<KeptChannel>();
            if (channel == 0)
                SplitWhereNeeded<3>(piece, layout.corners.data(), channel, mapValues, mapCorners,
                                    *split, threads);
            else
                SplitWhereNeeded<2>(piece, layout.corners.data(), channel, mapValues, mapCorners,
                                    *split, threads);
            const std::vector<uint32_t>& source = split->source;
            json& prim = doc["meshes"][piece.mesh]["primitives"][piece.primitive];
            const tinygltf::Primitive& tp = model.meshes[piece.mesh].primitives[piece.primitive];
            const size_t total = n + source.size();
            if (!source.empty()) {
                // Every attribute of a vertex goes to its copies.
                auto copied = [&](int accessor) {
                    const tinygltf::Accessor& a = model.accessors[accessor];
                    ElementLayout el;
                    Layout(a, el);
                    const std::vector<unsigned char> dense = impl->Dense(a);
                    const size_t size = el.Size(), stride = (size + 3) / 4 * 4;
                    std::vector<unsigned char> bytes(total * stride, 0);
                    for (size_t i = 0; i < total; ++i) {
                        const size_t from = i < n ? i : source[i - n];
                        std::memcpy(&bytes[i * stride], &dense[from * size], size);
                    }
                    json copy = doc["accessors"][accessor];
                    copy.erase("sparse");
                    copy.erase("byteOffset");
                    copy["count"] = total;
                    copy["bufferView"] =
                        builder.View(std::move(bytes), stride == size ? 0 : stride, kArrayBuffer);
                    return builder.Accessor(std::move(copy));
                };
                const auto moved = local.find(key);
                if (moved != local.end()) {
                    std::vector<float> values3 = moved->second;
                    values3.resize(3 * total);
                    for (size_t i = n; i < total; ++i)
                        std::copy_n(&moved->second[3 * size_t(source[i - n])], 3, &values3[3 * i]);
                    prim["attributes"]["POSITION"] =
                        movedPositions(tp.attributes.at("POSITION"), std::move(values3));
                    placed.insert(key);
                }
                for (const auto& [name, accessor] : tp.attributes)
                    if (name != attribute && !(moved != local.end() && name == "POSITION"))
                        prim["attributes"][name] = copied(accessor);
                for (size_t t = 0; t < tp.targets.size(); ++t)
                    for (const auto& [name, accessor] : tp.targets[t])
                        prim["targets"][t][name] = copied(accessor);
                prim["indices"] = builder.Indices(std::move(split->indices));
                prim["mode"] = 4;
            }
            auto values = [split, channel, mapValues](size_t first, size_t count,
                                                      unsigned char* to) {
                const uint32_t* const from = split->from.data();
                float* at = reinterpret_cast<float*>(to);
                for (size_t i = first; i < first + count; ++i) {
                    const bool none = from[i] == KeptChannel::kNone;
                    const float* const host = mapValues + 3 * size_t(none ? 0 : from[i]);
                    if (channel == 0) {
                        *at++ = none ? 0.0f : host[0];
                        *at++ = none ? 0.0f : host[1];
                        *at++ = none ? 0.0f : host[2];
                    } else {
                        *at++ = none ? 0.0f : host[0];
                        *at++ = none ? 0.0f : 1.0f - host[1];
                    }
                }
            };
            prim["attributes"][attribute] = builder.Floats(total, components, values, {}, {});
            // Texture sets are numbered without a gap.
            for (int lower = 1; lower < channel; ++lower)
                if (!prim["attributes"].contains(AttributeOf(lower)))
                    prim["attributes"][AttributeOf(lower)] =
                        builder.Floats(total, 2, ZeroPairs, {}, {});
        }
        for (auto& [key, values] : local)
            if (!placed.count(key)) {
                json& prim = doc["meshes"][key.first]["primitives"][key.second];
                prim["attributes"]["POSITION"] = movedPositions(
                    model.meshes[key.first].primitives[key.second].attributes.at("POSITION"),
                    std::move(values));
            }
        Serialize(doc, std::move(bin), binary, out);
        return true;
    } catch (...) {
        WriteFailed(why);
    }
    return false;
}

namespace {

// Leaves the elements a vector grows by as they are, to be written before they are read: a
// large block then costs its first touch alone, where the writing shares it out.
template <class T>
struct LeftAsTheyAre : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = LeftAsTheyAre<U>;
    };
    LeftAsTheyAre() = default;
    template <class U>
    LeftAsTheyAre(const LeftAsTheyAre<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// A new document's mesh as its parts are written, after the document is made: the mesh's own
// arrays (which outlive the parts), and for each run of faces of one material its output
// vertices, one for each different vertex and map vertex of every channel a corner has, in the
// order the corners name them first.
struct NewMesh {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct Run {
        size_t start = 0, end = 0;
        int id = 0;
        // Width words per output vertex: vertex, map vertices.
        std::vector<uint32_t, LeftAsTheyAre<uint32_t>> keys;
        // Per corner, a bit set where it is its vertex's first output vertex, as most are.
        std::vector<uint64_t> first;
        std::vector<uint32_t> indices;  // output vertex of each corner; none kept for the last
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // bounds of the output positions
        size_t Count(size_t width) const { return keys.size() / width; }
    };
    const unsigned char* faces = nullptr;
    size_t faceStride = 0, materialAt = 0;
    int materialShift = 0;
    const float* positions = nullptr;
    std::vector<const unsigned char*> corners;  // map vertex of each corner, per channel present
    size_t width = 1;
    std::vector<Run> runs;
    // Per vertex, its first output vertex in the run last found, and after an output vertex of
    // a vertex that has more than one, the next (the list grows only once there is such a one).
    std::vector<uint32_t> firstOut, nextOut;

    static uint32_t Word(const unsigned char* at) {
        uint32_t w;
        std::memcpy(&w, at, 4);
        return w;
    }
    int MaterialOf(size_t f) const {
        return int((Word(faces + f * faceStride + materialAt) >> materialShift) & 0xFFFFu);
    }
    // The corner's vertex and map vertices.
    void Key(size_t f, int k, uint32_t* key) const {
        key[0] = Word(faces + f * faceStride + 4 * k);
        for (size_t c = 0; c + 1 < width; ++c) key[1 + c] = Word(corners[c] + 4 * (3 * f + k));
    }
    // The output vertex of a key in the run last found, or none. W is width when it is known
    // here, else 0.
    template <size_t W>
    uint32_t Find(const Run& run, const uint32_t* key) const {
        const size_t w = W ? W : width;
        uint32_t o = firstOut[key[0]];
        // The vertex is the same along the list: its map vertices tell the copies apart.
        while (o != kNone &&
               std::memcmp(run.keys.data() + size_t(o) * w + 1, key + 1, (w - 1) * 4) != 0)
            o = o < nextOut.size() ? nextOut[o] : kNone;
        return o;
    }
    // The faces from run.start on while their material is run.id.
    template <size_t W>
    void FindOutputs(Run& run, size_t faceCount);
    // The same for one map channel on threads, where every vertex has one map vertex: false,
    // with nothing found, where one has more (or the run is too small to share out).
    bool FindOutputsOnThreads(Run& run, size_t faceCount, unsigned threads);
    // The output vertex of each of count corners of the run from corner `from` on, from the
    // table as the run left it.
    void Indices(const Run& run, size_t from, size_t count, uint32_t* to) const {
        uint32_t key[kGltfChannels + 1];
        size_t f = run.start + from / 3;
        int k = int(from % 3);
        for (size_t i = from; i < from + count; ++i) {
            if (run.first[i / 64] >> (i % 64) & 1) {
                to[i - from] = firstOut[Word(faces + f * faceStride + 4 * k)];
            } else {
                Key(f, k, key);
                to[i - from] = width == 2 ? Find<2>(run, key) : Find<0>(run, key);
            }
            if (++k == 3) k = 0, ++f;
        }
    }
    void Position(const Run& run, size_t i, float* out) const {
        const float* p = positions + 3 * size_t(run.keys[i * width]);
        // The host's +Z up is glTF's +Y up.
        out[0] = p[0];
        out[1] = p[2];
        out[2] = -p[1];
    }
};

template <size_t W>
void NewMesh::FindOutputs(Run& run, size_t faceCount) {
    const size_t w = W ? W : width;
    // Room for an output vertex per vertex, as most meshes need; more is made as it is used.
    auto& keys = run.keys;
    keys.resize(std::min(firstOut.size(), (faceCount - run.start) * 3) * w);
    uint32_t* kept = keys.data();
    size_t room = keys.size() / w;
    run.first.assign(((faceCount - run.start) * 3 + 63) / 64, 0);
    uint64_t* const bits = run.first.data();
    uint32_t* const first = firstOut.data();
    const unsigned char* const map = W == 2 ? this->corners[0] : nullptr;
    const float* const places = positions;
    const unsigned char* const faceData = faces;
    const size_t stride = faceStride;
    uint32_t key[kGltfChannels + 1];
    size_t count = 0, corner = 0;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    size_t f = run.start;
    for (; f < faceCount && MaterialOf(f) == run.id; ++f) {
        const unsigned char* const face = faceData + f * stride;
        for (int k = 0; k < 3; ++k, ++corner) {
            uint32_t o;
            if (W == 2) {
                key[0] = Word(face + 4 * k);
                key[1] = Word(map + 4 * (3 * f + k));
                o = first[key[0]];
                // The common case inline: the vertex's first output vertex is the one.
                if (o != kNone && kept[size_t(o) * 2 + 1] != key[1]) o = Find<W>(run, key);
            } else {
                Key(f, k, key);
                o = Find<W>(run, key);
            }
            if (o == kNone) {
                o = static_cast<uint32_t>(count);
                const uint32_t head = first[key[0]];
                if (head == kNone) {
                    first[key[0]] = o;
                } else {
                    // A copy goes after the first, which stays where the corners find it.
                    if (nextOut.size() <= o) nextOut.resize(size_t(o) + 1, kNone);
                    if (nextOut.size() <= head) nextOut.resize(size_t(head) + 1, kNone);
                    nextOut[o] = nextOut[head];
                    nextOut[head] = o;
                }
                if (count == room) {
                    keys.resize(std::max(keys.size() * 2, w * 64));
                    kept = keys.data();
                    room = keys.size() / w;
                }
                std::memcpy(kept + count * w, key, w * 4);
                ++count;
                const float* p = places + 3 * size_t(key[0]);
                // The host's +Z up is glTF's +Y up.
                const float at[3] = {p[0], p[2], -p[1]};
                if (o == 0) std::copy_n(at, 3, lo), std::copy_n(at, 3, hi);
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], at[c]);
                    hi[c] = std::max(hi[c], at[c]);
                }
            }
            bits[corner / 64] |= uint64_t(o == first[key[0]]) << (corner % 64);
        }
    }
    run.end = f;
    run.first.resize((corner + 63) / 64);
    keys.resize(count * w);
    std::copy_n(lo, 3, run.lo);
    std::copy_n(hi, 3, run.hi);
}

bool NewMesh::FindOutputsOnThreads(Run& run, size_t faceCount, unsigned threads) {
    constexpr size_t kChunkFaces = size_t(1) << 14;
    if (threads <= 1 || width != 2 || faceCount - run.start < 4 * kChunkFaces ||
        (faceCount - run.start) * 3 >= kNone)
        return false;
    const size_t vertices = firstOut.size();
    // Where the run ends, the first face of another material: a short run goes on one thread.
    const size_t known = run.start + 4 * kChunkFaces;
    for (size_t f = run.start; f < known; ++f)
        if (MaterialOf(f) != run.id) return false;
    size_t chunks = (faceCount - known + kChunkFaces - 1) / kChunkFaces;
    std::vector<size_t> ends(chunks);
    OnThreads(threads, chunks, [&](size_t c) {
        size_t f = known + c * kChunkFaces;
        const size_t last = std::min(faceCount, f + kChunkFaces);
        while (f < last && MaterialOf(f) == run.id) ++f;
        ends[c] = f;
    });
    size_t end = faceCount;
    for (size_t c = 0; c < chunks; ++c)
        if (ends[c] < std::min(faceCount, known + (c + 1) * kChunkFaces)) {
            end = ends[c];
            break;
        }
    const size_t start = run.start, faces = end - start;
    chunks = (faces + kChunkFaces - 1) / kChunkFaces;
    const unsigned char* const map = corners[0];
    auto vertexOf = [&](size_t i) {
        return Word(this->faces + (start + i / 3) * faceStride + 4 * (i % 3));
    };
    auto mapOf = [&](size_t i) { return Word(map + 4 * (3 * start + i)); };
    // Each vertex's first corner; its output vertex is made there.
    std::unique_ptr<std::atomic<uint32_t>[]> firstCorner(new std::atomic<uint32_t>[vertices]);
    const size_t vertexChunks = (vertices + kChunkFaces - 1) / kChunkFaces;
    OnThreads(threads, vertexChunks, [&](size_t c) {
        for (size_t v = c * kChunkFaces; v < std::min(vertices, (c + 1) * kChunkFaces); ++v)
            firstCorner[v].store(kNone, std::memory_order_relaxed);
    });
    OnThreads(threads, chunks, [&](size_t c) {
        const size_t last = 3 * std::min(faces, (c + 1) * kChunkFaces);
        for (size_t i = 3 * c * kChunkFaces; i < last; ++i) {
            std::atomic<uint32_t>& at = firstCorner[vertexOf(i)];
            uint32_t was = at.load(std::memory_order_relaxed);
            while (i < was &&
                   !at.compare_exchange_weak(was, uint32_t(i), std::memory_order_relaxed))
                ;
        }
    });
    // The output vertices of each chunk, unless a vertex has a second map vertex.
    std::vector<size_t> made(chunks + 1, 0);
    std::atomic<bool> split{false};
    OnThreads(threads, chunks, [&](size_t c) {
        const size_t last = 3 * std::min(faces, (c + 1) * kChunkFaces);
        size_t n = 0;
        for (size_t i = 3 * c * kChunkFaces; i < last; ++i) {
            const uint32_t first = firstCorner[vertexOf(i)].load(std::memory_order_relaxed);
            if (first == i)
                ++n;
            else if (mapOf(first) != mapOf(i))
                split.store(true, std::memory_order_relaxed);
        }
        made[c + 1] = n;
    });
    if (split.load()) return false;
    for (size_t c = 0; c < chunks; ++c) made[c + 1] += made[c];
    const size_t count = made[chunks];
    run.keys.resize(count * 2);
    // Each chunk's bounds of its output vertices, found as they are made. A number that is not
    // one is passed over, as one pass in order passes it once it has a first number; of equal
    // ones (zeros of either sign) the first is kept, so that the chunks' bounds taken in order
    // are the bounds one pass would find.
    struct Bounds {
        float lo[3], hi[3];
        bool any[3] = {false, false, false};
    };
    std::vector<Bounds> bounds(chunks);
    OnThreads(threads, chunks, [&](size_t c) {
        const size_t last = 3 * std::min(faces, (c + 1) * kChunkFaces);
        size_t o = made[c];
        Bounds b;
        for (size_t i = 3 * c * kChunkFaces; i < last; ++i) {
            const uint32_t v = vertexOf(i);
            if (firstCorner[v].load(std::memory_order_relaxed) != i) continue;
            run.keys[2 * o] = v;
            run.keys[2 * o + 1] = mapOf(i);
            firstOut[v] = uint32_t(o++);
            const float* p = positions + 3 * size_t(v);
            // The host's +Z up is glTF's +Y up.
            const float at[3] = {p[0], p[2], -p[1]};
            for (int k = 0; k < 3; ++k) {
                if (at[k] != at[k]) continue;
                if (!b.any[k]) {
                    b.lo[k] = b.hi[k] = at[k];
                    b.any[k] = true;
                    continue;
                }
                b.lo[k] = std::min(b.lo[k], at[k]);
                b.hi[k] = std::max(b.hi[k], at[k]);
            }
        }
        bounds[c] = b;
    });
    run.end = end;
    run.first.assign((3 * faces + 63) / 64, ~uint64_t(0));
    if (count) {
        const float* p = positions + 3 * size_t(run.keys[0]);
        const float at[3] = {p[0], p[2], -p[1]};
        std::copy_n(at, 3, run.lo);
        std::copy_n(at, 3, run.hi);
        for (const Bounds& b : bounds)
            for (int k = 0; k < 3; ++k)
                if (b.any[k]) {
                    run.lo[k] = std::min(run.lo[k], b.lo[k]);
                    run.hi[k] = std::max(run.hi[k], b.hi[k]);
                }
    }
    return true;
}

}  // namespace

bool WriteGltfMesh(const GltfMeshOut& mesh, bool binary, GltfBytes& out, std::string& why) {
    try {
        const size_t faces = mesh.faces;
        const size_t vertices = mesh.vertices;
        auto state = std::make_shared<NewMesh>();
        NewMesh& m = *state;
        m.faces = static_cast<const unsigned char*>(mesh.faceData);
        m.faceStride = mesh.faceStride;
        m.materialAt = mesh.materialAt;
        m.materialShift = mesh.materialShift;
        m.positions = static_cast<const float*>(mesh.positions);
        std::vector<int> present;
        std::vector<const float*> presentValues;
        int highest = 0;
        for (int ch = 0; ch < kGltfChannels; ++ch)
            if (mesh.channels[ch].corners && faces > 0) {
                present.push_back(ch);
                m.corners.push_back(static_cast<const unsigned char*>(mesh.channels[ch].corners));
                presentValues.push_back(static_cast<const float*>(mesh.channels[ch].values));
                highest = std::max(highest, ch);
            }
        const size_t width = m.width = 1 + present.size();
        // A primitive for each run of faces of one material, so that faces keep their order.
        m.firstOut.assign(vertices, NewMesh::kNone);
        int most = -1;
        for (size_t start = 0; start < faces;) {
            m.runs.emplace_back();
            NewMesh::Run& run = m.runs.back();
            run.start = start;
            run.id = m.MaterialOf(start);
            switch (width) {
                case 1:
                    m.FindOutputs<1>(run, faces);
                    break;
                case 2:
                    if (!m.FindOutputsOnThreads(run, faces, mesh.threads))
                        m.FindOutputs<2>(run, faces);
                    break;
                default:
                    m.FindOutputs<0>(run, faces);
            }
            most = std::max(most, run.id);
            start = run.end;
            if (start == faces) break;
            // The table goes on to the next run: the corners of this one are kept as they are;
            // the last one's are found again as they are written.
            run.indices.resize((run.end - run.start) * 3);
            m.Indices(run, 0, run.indices.size(), run.indices.data());
            for (size_t i = 0; i < run.keys.size(); i += width)
                m.firstOut[run.keys[i]] = NewMesh::kNone;
            m.nextOut.clear();
        }
        json doc = {{"asset", {{"version", "2.0"}, {"generator", "Tavrin host"}}},
                    {"scene", 0},
                    {"scenes", json::array({{{"nodes", {0}}}})},
                    {"nodes", json::array({{{"mesh", 0}, {"name", mesh.name}}})}};
        json materials = json::array();
        for (int id = 0; id <= most; ++id)
            materials.push_back({{"name", "material " + std::to_string(id)}});
        if (!materials.empty()) doc["materials"] = std::move(materials);
        GltfBytes bin;
        BinaryBuilder builder(doc, bin);
        json primitives = json::array();
        for (size_t r = 0; r < m.runs.size(); ++r) {
            const NewMesh::Run* run = &m.runs[r];
            const size_t count = run->Count(width);
            auto position = [state, run](size_t first, size_t n, unsigned char* to) {
                float* at = reinterpret_cast<float*>(to);
                for (size_t i = first; i < first + n; ++i, at += 3) state->Position(*run, i, at);
            };
            json attributes = {
                {"POSITION",
                 builder.Floats(count, 3, position, std::vector<float>(run->lo, run->lo + 3),
                                std::vector<float>(run->hi, run->hi + 3))}};
            for (int ch = 0; ch <= highest; ++ch) {
                const auto it = std::find(present.begin(), present.end(), ch);
                if (it == present.end() && ch == 0) continue;
                const int components = ch == 0 ? 3 : 2;
                if (it == present.end()) {
                    attributes[AttributeOf(ch)] = builder.Floats(count, 2, ZeroPairs, {}, {});
                    continue;
                }
                const size_t c = size_t(it - present.begin());
                const float* const tv = presentValues[c];
                auto set = [state, run, ch, c, tv, components](size_t first, size_t n,
                                                               unsigned char* to) {
                    float* at = reinterpret_cast<float*>(to);
                    const size_t w = state->width;
                    for (size_t i = first; i < first + n; ++i, at += components)
                        GltfValue(ch, tv + 3 * size_t(run->keys[i * w + 1 + c]), at);
                };
                attributes[AttributeOf(ch)] = builder.Floats(count, components, set, {}, {});
            }
            const size_t corners = (run->end - run->start) * 3;
            size_t indices;
            if (!run->indices.empty()) {
                auto kept = [state, run](size_t first, size_t n, unsigned char* to) {
                    std::memcpy(to, run->indices.data() + first, n * 4);
                };
                indices = builder.Indices(corners, kept);
            } else {
                auto found = [state, run](size_t first, size_t n, unsigned char* to) {
                    state->Indices(*run, first, n, reinterpret_cast<uint32_t*>(to));
                };
                indices = builder.Indices(corners, found);
            }
            primitives.push_back({{"attributes", std::move(attributes)},
                                  {"indices", indices},
                                  {"material", run->id},
                                  {"mode", 4}});
        }
        doc["meshes"] = json::array({{{"name", mesh.name}, {"primitives", std::move(primitives)}}});
        Serialize(doc, std::move(bin), binary, out);
        return true;
    } catch (...) {
        WriteFailed(why);
    }
    return false;
}
