/*
 * Builds a glTF document in memory as JSON beside one growing block of bytes. Views append to the
 * block and give back an index, accessors refer to views by that index, and primitives refer to
 * accessors, so a test works from the data upwards. The buffer's own entry is added only on
 * writing, to a copy of the JSON, because its length is not final until then.
 */
#pragma once

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Small glTF documents made by the tests: one buffer, written beside the document or inside a
// .glb, over which each test lays the accessors and primitives it needs.
class GltfBuilder {
public:
    using json = nlohmann::json;

    GltfBuilder() {
        // json::array keeps the lists as arrays; a plain brace list made up only of pairs that
        // start with a string would become an object.
        doc = {{"asset", {{"version", "2.0"}}},
               {"scene", 0},
               {"scenes", json::array({{{"nodes", {0}}}})},
               {"nodes", json::array({{{"mesh", 0}}})},
               {"meshes", json::array({{{"primitives", json::array()}}})},
               {"bufferViews", json::array()},
               {"accessors", json::array()}};
    }

    // Each view starts at a multiple of four, as 4-byte numbers need: after a view of 5 bytes,
    // three zeros follow and the next starts at 8. The padding is in no view's byteLength. A
    // stride of 0 leaves byteStride out, which means tightly packed.
    int View(const void* data, size_t size, int stride = 0) {
        while (bin.size() % 4) bin.push_back(0);
        json v = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
        if (stride) v["byteStride"] = stride;
        const auto* p = static_cast<const unsigned char*>(data);
        bin.insert(bin.end(), p, p + size);
        doc["bufferViews"].push_back(v);
        return static_cast<int>(doc["bufferViews"].size()) - 1;
    }
    int Accessor(json a) {
        doc["accessors"].push_back(a);
        return static_cast<int>(doc["accessors"].size()) - 1;
    }
    // The caller keeps type and components in step: 12 floats as VEC3 with 3 components give a
    // count of 4.
    int Floats(const std::vector<float>& values, const char* type, int components) {
        return Accessor({{"bufferView", View(values.data(), values.size() * 4)},
                         {"componentType", 5126},
                         {"count", values.size() / components},
                         {"type", type}});
    }
    int Indices(const std::vector<uint32_t>& indices) {
        return Accessor({{"bufferView", View(indices.data(), indices.size() * 4)},
                         {"componentType", 5125},
                         {"count", indices.size()},
                         {"type", "SCALAR"}});
    }
    // A primitive of the first mesh; returns its attributes to add to.
    json& Primitive(int position, int indices = -1, int mode = 4, int material = -1) {
        json p = {{"attributes", {{"POSITION", position}}}, {"mode", mode}};
        // Zero is a real index, so only a negative number leaves the key out.
        if (indices >= 0) p["indices"] = indices;
        if (material >= 0) p["material"] = material;
        doc["meshes"][0]["primitives"].push_back(p);
        // This is the whole primitive, so callers reach the attributes through its "attributes"
        // key. The reference holds only until another primitive is added, which may move the
        // array's elements.
        return doc["meshes"][0]["primitives"].back();
    }

    // Writes folder\name.gltf and its buffer beside it as name.bin; the path of the document.
    std::string WriteText(const std::string& folder, const std::string& name) {
        // Working on a copy leaves doc without buffers, so one builder can be written several
        // times and in either form.
        json d = doc;
        d["buffers"] = json::array({{{"uri", name + ".bin"}, {"byteLength", bin.size()}}});
        Write(folder + "\\" + name + ".bin", bin.data(), bin.size());
        const std::string text = d.dump(1);
        const std::string path = folder + "\\" + name + ".gltf";
        Write(path, text.data(), text.size());
        return path;
    }
    std::vector<unsigned char> Glb() const {
        json d = doc;
        std::vector<unsigned char> body = bin;
        while (body.size() % 4) body.push_back(0);
        // The length is that of the real data, without the padding of the chunk, and the lack of a
        // uri marks the buffer as the one inside the .glb.
        d["buffers"] = json::array({{{"byteLength", bin.size()}}});
        // Chunks end on multiples of four. The JSON is filled with spaces, which a parser skips,
        // and the binary with zeros.
        std::string text = d.dump();
        while (text.size() % 4) text += ' ';
        std::vector<unsigned char> out;
        // Copies the number in the machine's own byte order, which matches the format's
        // little-endian words only on a little-endian machine.
        auto word = [&](uint32_t v) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
            out.insert(out.end(), p, p + 4);
        };
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        word(2);
        // 28 is the 12-byte header and two chunk headers of 8 bytes each: 400 bytes of text and
        // 104 of data make 532.
        word(static_cast<uint32_t>(28 + text.size() + body.size()));
        word(static_cast<uint32_t>(text.size()));
        word(0x4E4F534Au);
        out.insert(out.end(), text.begin(), text.end());
        word(static_cast<uint32_t>(body.size()));
        word(0x004E4942u);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    std::string WriteGlb(const std::string& folder, const std::string& name) {
        const std::vector<unsigned char> bytes = Glb();
        const std::string path = folder + "\\" + name + ".glb";
        Write(path, bytes.data(), bytes.size());
        return path;
    }

    static void Write(const std::string& path, const void* data, size_t size) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    json doc;
    std::vector<unsigned char> bin;
};

// A unit quad in glTF's ground plane (y = 0) as two triangles over four vertices, with one
// texture set.
inline GltfBuilder QuadDocument() {
    GltfBuilder b;
    const int position = b.Floats({0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0, -1}, "VEC3", 3);
    const int uv = b.Floats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2", 2);
    // Both triangles share the diagonal from 0 to 2 and wind so that their normals point up, along
    // +y.
    const int indices = b.Indices({0, 1, 2, 0, 2, 3});
    b.Primitive(position, indices)["attributes"]["TEXCOORD_0"] = uv;
    return b;
}
