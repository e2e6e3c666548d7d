#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "gltffile/gltf_document.h"
#include "host/app/map_command.h"
#include "host/app/model_file.h"
#include "hostsdk/tri_object.h"
#include "tests/app/app_support.h"
#include "tests/gltf/gltf_builder.h"

namespace {

using json = nlohmann::json;

const std::string kExamples = EXAMPLES_DIR;

class GltfRead : public SceneTest {
protected:
    Mesh& Imported(const std::string& path) {
        result = ImportModel(path);
        EXPECT_NE(result.node, nullptr) << result.error;
        if (!result.node) {
            static Mesh none;
            return none;
        }
        return static_cast<TriObject*>(result.node->GetObjectRef())->mesh;
    }
    std::string Refusal(const std::string& path) {
        ObjImportResult r = ImportModel(path);
        EXPECT_EQ(r.node, nullptr);
        return r.error;
    }
    ScratchFolder folder{"gltf-read"};
    ObjImportResult result;
};

void ExpectPoint(const Point3& got, float x, float y, float z) {
    EXPECT_FLOAT_EQ(got.x, x);
    EXPECT_FLOAT_EQ(got.y, y);
    EXPECT_FLOAT_EQ(got.z, z);
}

TEST_F(GltfRead, TurnsYUpIntoZUpAndTextureSetsIntoChannels) {
    Mesh& m = Imported(QuadDocument().WriteText(folder.path, "quad"));
    ASSERT_EQ(m.numFaces, 2);
    ASSERT_EQ(m.numVerts, 4);
    EXPECT_EQ(result.faces, 2);
    EXPECT_STREQ(result.node->GetName(), "quad");
    ExpectPoint(m.verts[2], 1, 1, 0);  // glTF (1, 0, -1)
    ASSERT_TRUE(m.mapSupport(1));
    EXPECT_FALSE(m.mapSupport(2));
    // glTF's texture origin is top left, the host's bottom left.
    ExpectPoint(m.mapVerts(1)[m.mapFaces(1)[0].t[0]], 0, 0, 0);
    ExpectPoint(m.mapVerts(1)[m.mapFaces(1)[1].t[1]], 1, 1, 0);
}

TEST_F(GltfRead, TextAndBinaryFilesOfOneDocumentGiveOneMesh) {
    Mesh& text = Imported(kExamples + "/tiles.gltf");
    Mesh& binary = Imported(kExamples + "/tiles.glb");
    ASSERT_EQ(text.numFaces, 48);
    ASSERT_EQ(binary.numFaces, text.numFaces);
    ASSERT_EQ(binary.numVerts, text.numVerts);
    for (int i = 0; i < text.numVerts; ++i)
        ExpectPoint(binary.verts[i], text.verts[i].x, text.verts[i].y, text.verts[i].z);
    for (int ch : {1, 2}) {
        ASSERT_TRUE(text.mapSupport(ch) && binary.mapSupport(ch)) << "channel " << ch;
        for (int i = 0; i < text.getNumMapVerts(ch); ++i)
            ExpectPoint(binary.mapVerts(ch)[i], text.mapVerts(ch)[i].x, text.mapVerts(ch)[i].y, 0);
    }
    EXPECT_EQ(text.faces[0].getMatID(), 0);
    EXPECT_EQ(text.faces[47].getMatID(), 1);
}

TEST_F(GltfRead, NodeTransformsPlaceEveryInstance) {
    GltfBuilder b = QuadDocument();
    b.doc["nodes"] = json::array({{{"children", {1, 2}}, {"translation", {0, 2, 0}}},
                                  {{"mesh", 0}},
                                  {{"mesh", 0}, {"scale", {-1, 1, 1}}}});
    Mesh& m = Imported(b.WriteGlb(folder.path, "instances"));
    ASSERT_EQ(m.numFaces, 4);
    ASSERT_EQ(m.numVerts, 8);
    ExpectPoint(m.verts[2], 1, 1, 2);   // raised along glTF's +Y, the host's +Z
    ExpectPoint(m.verts[6], -1, 1, 2);  // the mirrored instance
    // A mirrored instance keeps its faces' fronts: the winding is turned back.
    EXPECT_EQ(m.faces[0].v[1], 1u);
    EXPECT_EQ(m.faces[2].v[1], 6u);
    EXPECT_EQ(m.faces[2].v[2], 5u);
}

struct ModeCase {
    const char* name;
    int mode;
    int vertices;
    int faces;
};

class GltfModes : public GltfRead, public testing::WithParamInterface<ModeCase> {};

TEST_P(GltfModes, StripsAndFansAreTrianglesAndPointsAndLinesAreSkipped) {
    const ModeCase& c = GetParam();
    GltfBuilder b;
    std::vector<float> positions;
    for (int i = 0; i < c.vertices; ++i)
        positions.insert(positions.end(), {float(i % 2), 0, float(-i)});
    b.Primitive(b.Floats(positions, "VEC3", 3), -1, c.mode);
    // A triangle list beside it shows what a skipped primitive leaves.
    b.Primitive(b.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3));
    Mesh& m = Imported(b.WriteText(folder.path, c.name));
    EXPECT_EQ(m.numFaces, c.faces + 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, GltfModes,
                         testing::Values(ModeCase{"points", 0, 6, 0}, ModeCase{"lines", 1, 6, 0},
                                         ModeCase{"line_strip", 3, 6, 0},
                                         ModeCase{"triangles", 4, 6, 2}, ModeCase{"strip", 5, 6, 4},
                                         ModeCase{"fan", 6, 6, 4}),
                         [](const testing::TestParamInfo<ModeCase>& i) { return i.param.name; });

TEST_F(GltfRead, APrimitiveOfNoVerticesAddsNothing) {
    GltfBuilder b;
    const float unused[3] = {};
    b.Primitive(b.Accessor({{"bufferView", b.View(unused, sizeof unused)},
                            {"componentType", 5126},
                            {"count", 0},
                            {"type", "VEC3"}}));
    b.Primitive(b.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3));
    Mesh& m = Imported(b.WriteText(folder.path, "no_vertices"));
    EXPECT_EQ(m.numFaces, 1);
    EXPECT_EQ(m.numVerts, 3);
}

TEST_F(GltfRead, AFileOfNoTrianglesHasNoFacesForTheJobToRefuse) {
    GltfBuilder b;
    b.Primitive(b.Floats({0, 0, 0, 1, 0, 0}, "VEC3", 3), -1, 1);
    const std::string path = b.WriteText(folder.path, "only_lines");
    Imported(path);
    EXPECT_EQ(result.faces, 0);
    MapOptions o;
    o.model = path;
    o.fromUV = true;
    o.out = folder.File("never.glb");
    std::string output, errors;
    EXPECT_EQ(RunCapturing([&] { return RunMapCommand(o); }, output, errors), 1);
    EXPECT_NE(errors.find(path + ": has no faces"), std::string::npos) << errors;
    EXPECT_FALSE(DoesFileExist(o.out.c_str(), false));
}

TEST_F(GltfRead, NormalizedIntegersSparseValuesAndColoursAreRead) {
    GltfBuilder b;
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 0, -1};
    const int position = b.Accessor({{"bufferView", b.View(positions, sizeof positions)},
                                     {"componentType", 5126},
                                     {"count", 3},
                                     {"type", "VEC3"}});
    // Vertex 1 moved by a sparse value.
    const uint16_t at[] = {1, 0};
    const float moved[] = {2, 0, 0};
    b.doc["accessors"][position]["sparse"] = {
        {"count", 1},
        {"indices", {{"bufferView", b.View(at, 2)}, {"componentType", 5123}}},
        {"values", {{"bufferView", b.View(moved, sizeof moved)}}}};
    // Each element padded to four bytes, as vertex attributes are.
    const uint8_t uv[] = {0, 255, 0, 0, 255, 255, 0, 0, 255, 0};
    const int texcoord = b.Accessor({{"bufferView", b.View(uv, sizeof uv, 4)},
                                     {"componentType", 5121},
                                     {"normalized", true},
                                     {"count", 3},
                                     {"type", "VEC2"}});
    const uint16_t colour[] = {65535, 0, 0, 65535, 0, 65535, 0, 65535, 0, 0, 65535, 65535};
    const int rgba = b.Accessor({{"bufferView", b.View(colour, sizeof colour)},
                                 {"componentType", 5123},
                                 {"normalized", true},
                                 {"count", 3},
                                 {"type", "VEC4"}});
    json& p = b.Primitive(position);
    p["attributes"]["TEXCOORD_0"] = texcoord;
    p["attributes"]["COLOR_0"] = rgba;
    Mesh& m = Imported(b.WriteText(folder.path, "packed"));
    ASSERT_EQ(m.numVerts, 3);
    ExpectPoint(m.verts[1], 2, 0, 0);
    ASSERT_TRUE(m.mapSupport(1));
    ExpectPoint(m.mapVerts(1)[0], 0, 0, 0);
    ExpectPoint(m.mapVerts(1)[1], 1, 0, 0);
    ExpectPoint(m.mapVerts(1)[2], 1, 1, 0);
    ASSERT_TRUE(m.mapSupport(0));
    ExpectPoint(m.mapVerts(0)[0], 1, 0, 0);
    ExpectPoint(m.mapVerts(0)[1], 0, 1, 0);
    ExpectPoint(m.mapVerts(0)[2], 0, 0, 1);
}

TEST_F(GltfRead, AFacesMaterialIdIsItsPrimitivesMaterial) {
    GltfBuilder b;
    b.doc["materials"] = json::array({{{"name", "a"}}, {{"name", "b"}}, {{"name", "c"}}});
    const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 0, -1};
    b.Primitive(b.Floats(tri, "VEC3", 3), -1, 4, 2);
    b.Primitive(b.Floats(tri, "VEC3", 3));
    b.Primitive(b.Floats(tri, "VEC3", 3), -1, 4, 1);
    Mesh& m = Imported(b.WriteText(folder.path, "materials"));
    ASSERT_EQ(m.numFaces, 3);
    EXPECT_EQ(m.faces[0].getMatID(), 2);
    EXPECT_EQ(m.faces[1].getMatID(), 0);
    EXPECT_EQ(m.faces[2].getMatID(), 1);
}

// Broken files: each is refused with the file's name and what is wrong in it.
struct BrokenCase {
    const char* name;
    std::function<void(GltfBuilder&)> breakIt;
    const char* reason;
    bool binary = false;
};

class GltfBroken : public GltfRead, public testing::WithParamInterface<BrokenCase> {};

TEST_P(GltfBroken, IsRefusedWithTheReason) {
    const BrokenCase& c = GetParam();
    GltfBuilder b = QuadDocument();
    c.breakIt(b);
    const std::string path =
        c.binary ? b.WriteGlb(folder.path, c.name) : b.WriteText(folder.path, c.name);
    const std::string why = Refusal(path);
    EXPECT_EQ(why.rfind(path + ": ", 0), 0u) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
}

void SetUri(GltfBuilder& b, const std::string& uri) {
    // Written as text with a buffer of its own name: the case's uri replaces it.
    b.doc["images"] = json::array({{{"uri", uri}}});
}

const BrokenCase kBroken[] = {
    {"accessor_past_its_view", [](GltfBuilder& b) { b.doc["accessors"][0]["count"] = 5; },
     "accessor 0 runs past the end of buffer view 0"},
    {"accessor_off_its_view", [](GltfBuilder& b) { b.doc["accessors"][1]["byteOffset"] = 8; },
     "accessor 1 runs past the end of buffer view 1"},
    {"view_past_its_buffer", [](GltfBuilder& b) { b.doc["bufferViews"][2]["byteLength"] = 400; },
     "buffer view 2 runs past the end of buffer 0"},
    {"stride_below_the_element", [](GltfBuilder& b) { b.doc["bufferViews"][0]["byteStride"] = 8; },
     "more than the stride"},
    {"index_past_the_vertices",
     [](GltfBuilder& b) {
         const uint32_t wrong[] = {0, 1, 9, 0, 2, 3};
         std::memcpy(&b.bin[b.doc["bufferViews"][2]["byteOffset"].get<size_t>()], wrong,
                     sizeof wrong);
     },
     "names vertex 9 of 4"},
    {"cycle",
     [](GltfBuilder& b) {
         b.doc["nodes"] = json::array({{{"mesh", 0}, {"children", {1}}}, {{"children", {0}}}});
     },
     "the node graph has a cycle"},
    {"two_parents",
     [](GltfBuilder& b) {
         b.doc["nodes"] = json::array({{{"children", {2}}}, {{"children", {2}}}, {{"mesh", 0}}});
         b.doc["scenes"][0]["nodes"] = {0, 1};
     },
     "node 2 is a child twice"},
    {"position_not_finite",
     [](GltfBuilder& b) {
         const float nan = std::nanf("");
         std::memcpy(&b.bin[4], &nan, 4);
     },
     "holds a number that is not finite"},
    {"draco",
     [](GltfBuilder& b) {
         b.doc["extensionsUsed"] = {"KHR_draco_mesh_compression"};
         b.doc["extensionsRequired"] = {"KHR_draco_mesh_compression"};
     },
     "requires the extension KHR_draco_mesh_compression"},
    {"image_on_the_web", [](GltfBuilder& b) { SetUri(b, "https://example.com/t.png"); },
     "no relative file path inside the document's folder"},
    {"image_above_the_folder", [](GltfBuilder& b) { SetUri(b, "../secret.png"); },
     "no relative file path inside the document's folder"},
    {"image_above_the_folder_escaped", [](GltfBuilder& b) { SetUri(b, "%2E%2E/secret.png"); },
     "no relative file path inside the document's folder"},
    {"sparse_index_out_of_range",
     [](GltfBuilder& b) {
         const uint32_t at = 7;
         const float v[] = {0, 0, 0};
         b.doc["accessors"][0]["sparse"] = {
             {"count", 1},
             {"indices", {{"bufferView", b.View(&at, 4)}, {"componentType", 5125}}},
             {"values", {{"bufferView", b.View(v, sizeof v)}}}};
     },
     "sparse index 7 past its 4 elements"},
    {"version_one", [](GltfBuilder& b) { b.doc["asset"]["version"] = "1.0"; }, "no glTF 2.0"},
    {"missing_mesh", [](GltfBuilder& b) { b.doc["nodes"][0]["mesh"] = 3; }, "node 0 names mesh 3"},
    {"texcoord_of_three",
     [](GltfBuilder& b) {
         b.doc["accessors"][1]["type"] = "SCALAR";
         b.doc["accessors"][1]["count"] = 4;
     },
     "has a TEXCOORD_0 that is no floats"},
    {"morph_target_short_of_the_vertices",
     [](GltfBuilder& b) {
         b.doc["meshes"][0]["primitives"][0]["targets"] = json::array({{{"POSITION", 2}}});
     },
     "has 6 values of morph target 0 POSITION"},
    {"glb_view_past_its_buffer",
     [](GltfBuilder& b) { b.doc["bufferViews"][1]["byteOffset"] = 4000; },
     "buffer view 1 runs past the end of buffer 0", true},
};

INSTANTIATE_TEST_SUITE_P(Broken, GltfBroken, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenCase>& i) { return i.param.name; });

TEST_F(GltfRead, BuffersOnlyFromFilesInsideTheDocumentsFolder) {
    for (const char* uri :
         {"../quad.bin", "C:/quad.bin", "/tmp/quad.bin", "http://example.com/q.bin"}) {
        GltfBuilder b = QuadDocument();
        json d = b.doc;
        d["buffers"] = json::array({{{"uri", uri}, {"byteLength", b.bin.size()}}});
        const std::string path = folder.File("escape.gltf");
        WriteText(path, d.dump());
        const std::string why = Refusal(path);
        EXPECT_NE(why.find(std::string("names \"") + uri), std::string::npos) << why;
        EXPECT_NE(why.find("no relative file path inside the document's folder"), std::string::npos)
            << why;
    }
}

TEST_F(GltfRead, FilesThatAreNoGltfAreRefused) {
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text.gltf", "{\"asset\": ", "its JSON cannot be parsed"},
        {"empty.gltf", "", "its JSON cannot be parsed"},
        {"short.glb", std::string("glTF\2\0\0\0", 8), "too short for a binary glTF file"},
        {"cut.glb", std::string("glTF\2\0\0\0\100\0\0\0\0\0\0\0JSON\0\0\0\0", 24),
         "claims 64 bytes but has 24"},
        {"buffer_of_no_bytes.gltf",
         R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 0, "uri": "data:,"}]})",
         "buffer 0 claims no bytes, where a buffer holds one or more"},
        {"chunk_past_the_end.glb",
         std::string("glTF\2\0\0\0\44\0\0\0\4\0\0\0JSON{}  \10\0\0\0BIN\0\0\0\0\0", 36),
         "binary chunk of 8 bytes that runs past the end of the file"},

        // Nested far past the stack of any thread that reads it.
        {"deep.gltf",
         "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(100000, '[') +
             std::string(100000, ']') + "}",
         "has JSON nested more than 128 levels deep"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.File(c.name);
        WriteText(path, c.bytes);
        const std::string why = Refusal(path);
        EXPECT_NE(why.find(path + ": "), std::string::npos) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    const std::string missing = folder.File("missing.gltf");
    EXPECT_NE(Refusal(missing).find(missing + ": cannot be opened"), std::string::npos);
    GltfBuilder b = QuadDocument();
    const std::string path = b.WriteText(folder.path, "lost_buffer");
    DeleteFileA(folder.File("lost_buffer.bin").c_str());
    EXPECT_NE(Refusal(path).find("lost_buffer.bin"), std::string::npos);
}

// Values nested `levels` deep: arrays, each holding the next.
json Nested(int levels) {
    json v = json::array();
    for (int i = 1; i < levels; ++i) v = json::array({v});
    return v;
}

TEST_F(GltfRead, JsonNestedUpToTheLimitIsReadAndDeeperRefused) {
    for (bool binary : {false, true}) {
        // The document itself is a level.
        for (const auto& [levels, refused] : {std::pair{128, false}, std::pair{129, true}}) {
            GltfBuilder b = QuadDocument();
            b.doc["extras"] = Nested(levels - 1);
            // Written before the extras: a string that ends in an escaped backslash.
            b.doc["asset"]["generator"] = "C:\\";
            const std::string name = "nested_" + std::to_string(levels) + (binary ? "b" : "t");
            const std::string path =
                binary ? b.WriteGlb(folder.path, name) : b.WriteText(folder.path, name);
            if (refused) {
                const std::string why = Refusal(path);
                EXPECT_EQ(why, path + ": has JSON nested more than 128 levels deep");
            } else {
                EXPECT_EQ(Imported(path).numFaces, 2) << path;
            }
        }
        // Brackets inside strings, escaped quotes among them, are no nesting.
        GltfBuilder b = QuadDocument();
        b.doc["extras"] = {{"text", std::string(500, '[') + "\\\"" + std::string(500, '{')}};
        const std::string path = binary ? b.WriteGlb(folder.path, "brackets_in_a_string")
                                        : b.WriteText(folder.path, "brackets_in_a_string");
        EXPECT_EQ(Imported(path).numFaces, 2) << path;
    }
}

TEST_F(GltfRead, ARefusedModelMakesTheMapJobWriteNothing) {
    GltfBuilder b = QuadDocument();
    b.doc["accessors"][0]["count"] = 99;
    MapOptions o;
    o.model = b.WriteText(folder.path, "broken");
    o.fromUV = true;
    o.out = folder.File("out.glb");
    std::string output, errors;
    EXPECT_EQ(RunCapturing([&] { return RunMapCommand(o); }, output, errors), 1);
    EXPECT_NE(errors.find("--model " + o.model + ": accessor 0 runs past the end"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(DoesFileExist(o.out.c_str(), false));
}

// Two primitives large enough that the import converts every array of theirs in several runs:
// a grid of quads on 32-bit indices with a texture set, and a plain triangle list with a
// colour and no texture set.
struct LargeGrids {
    static constexpr uint32_t kSide = 256;  // quads a side
    static constexpr uint32_t kGridVertices = (kSide + 1) * (kSide + 1);
    static constexpr uint32_t kListTriangles = 40000;
    std::vector<float> positions, uvs, listPositions, colours;
    std::vector<uint32_t> indices;
    json scale = {1, 1, 1};

    LargeGrids() {
        for (uint32_t j = 0; j <= kSide; ++j)
            for (uint32_t i = 0; i <= kSide; ++i) {
                positions.insert(positions.end(), {i * 0.01f, 0.0f, j * -0.01f});
                uvs.insert(uvs.end(), {float(i) / kSide, float(j) / kSide});
            }
        for (uint32_t j = 0; j < kSide; ++j)
            for (uint32_t i = 0; i < kSide; ++i) {
                const uint32_t a = j * (kSide + 1) + i, c = a + kSide + 1;
                indices.insert(indices.end(), {a, a + 1, c + 1, a, c + 1, c});
            }
        for (uint32_t t = 0; t < 3 * kListTriangles; ++t) {
            listPositions.insert(listPositions.end(), {3.0f + t % 3, 0.0f, -0.001f * (t / 3)});
            colours.insert(colours.end(), {0.5f, float(t % 7) / 7, 1.0f, 1.0f});
        }
    }
    std::string Write(const std::string& folder, const std::string& name) const {
        GltfBuilder b;
        const int position = b.Floats(positions, "VEC3", 3);                         // accessor 0
        const int uv = b.Floats(uvs, "VEC2", 2);                                     // 1
        b.Primitive(position, b.Indices(indices))["attributes"]["TEXCOORD_0"] = uv;  // 2
        const int list = b.Floats(listPositions, "VEC3", 3);                         // 3
        b.Primitive(list)["attributes"]["COLOR_0"] = b.Floats(colours, "VEC4", 4);   // 4
        b.doc["nodes"][0]["scale"] = scale;
        return b.WriteGlb(folder, name);
    }
};

struct LargeCase {
    const char* name;
    std::function<void(LargeGrids&)> change;
    std::string reason;  // empty: the file is read
};

class GltfLargeRead : public GltfRead, public testing::WithParamInterface<LargeCase> {
protected:
    ObjImportResult ImportOn(const std::string& path, int threads) {
        ObjImportOptions options;
        options.threads = threads;
        return ImportModel(path, options);
    }
};

template <class T>
bool SameBytes(const T* a, const T* b, int count) {
    return count == 0 || (a && b && std::memcmp(a, b, sizeof(T) * size_t(count)) == 0);
}

void ExpectSameMesh(Mesh& one, Mesh& many) {
    ASSERT_EQ(many.numVerts, one.numVerts);
    ASSERT_EQ(many.numFaces, one.numFaces);
    EXPECT_TRUE(SameBytes(many.verts, one.verts, one.numVerts));
    EXPECT_TRUE(SameBytes(many.faces, one.faces, one.numFaces));
    ASSERT_EQ(many.getNumMaps(), one.getNumMaps());
    for (int ch = 0; ch < one.getNumMaps(); ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        ASSERT_EQ(many.mapSupport(ch), one.mapSupport(ch));
        if (!one.mapSupport(ch)) continue;
        ASSERT_EQ(many.getNumMapVerts(ch), one.getNumMapVerts(ch));
        ASSERT_EQ(many.getNumMapFaces(ch), one.getNumMapFaces(ch));
        EXPECT_TRUE(SameBytes(many.mapVerts(ch), one.mapVerts(ch), one.getNumMapVerts(ch)));
        EXPECT_TRUE(SameBytes(many.mapFaces(ch), one.mapFaces(ch), one.getNumMapFaces(ch)));
    }
}

// Split into runs side by side, an import makes the mesh one thread makes, and a fault in a
// late run is named as one thread names it: the first in the file's order.
TEST_P(GltfLargeRead, IsTheSameOnOneThreadAndOnMany) {
    const LargeCase& c = GetParam();
    LargeGrids grids;
    c.change(grids);
    const std::string path = grids.Write(folder.path, c.name);
    const ObjImportResult one = ImportOn(path, 1);
    for (const int threads : {4, 0}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const ObjImportResult many = ImportOn(path, threads);
        EXPECT_EQ(many.error, one.error);
        if (c.reason.empty()) {
            ASSERT_NE(one.node, nullptr) << one.error;
            ASSERT_NE(many.node, nullptr) << many.error;
            EXPECT_EQ(one.faces,
                      int(2 * LargeGrids::kSide * LargeGrids::kSide + LargeGrids::kListTriangles));
            EXPECT_EQ(many.faces, one.faces);
            ExpectSameMesh(static_cast<TriObject*>(one.node->GetObjectRef())->mesh,
                           static_cast<TriObject*>(many.node->GetObjectRef())->mesh);
        } else {
            EXPECT_EQ(many.node, nullptr);
            EXPECT_EQ(one.error, path + ": " + c.reason);
        }
    }
}

const float kNaN = std::nanf("");
constexpr uint32_t kLateFace = 2 * LargeGrids::kSide * LargeGrids::kSide - 900;

INSTANTIATE_TEST_SUITE_P(
    Runs, GltfLargeRead,
    testing::Values(LargeCase{"read", [](LargeGrids&) {}, ""},
                    LargeCase{"mirrored",
                              [](LargeGrids& g) {
                                  g.scale = {-1, 2, 1};
                              },
                              ""},
                    // The larger index is the later one: it is not the one named.
                    LargeCase{"indices_past_the_vertices",
                              [](LargeGrids& g) {
                                  g.indices[3 * kLateFace + 1] = LargeGrids::kGridVertices + 5;
                                  g.indices.back() = LargeGrids::kGridVertices + 9;
                              },
                              "mesh 0 primitive 0: index accessor 2 names vertex 66054 of 66049"},
                    // One run of several holds the fault: the others find none.
                    LargeCase{
                        "an_index_past_the_vertices_in_one_run",
                        [](LargeGrids& g) { g.indices[3 * 40000 + 2] = LargeGrids::kGridVertices; },
                        "mesh 0 primitive 0: index accessor 2 names vertex 66049 of 66049"},
                    LargeCase{"a_position_not_finite",
                              [](LargeGrids& g) { g.positions[g.positions.size() - 200] = kNaN; },
                              "mesh 0 primitive 0: accessor 0 holds a number that is not finite"},
                    LargeCase{"a_vertex_placed_past_the_floats",
                              [](LargeGrids& g) {
                                  g.scale = {10, 10, 10};
                                  g.listPositions[g.listPositions.size() - 5] = 3e38f;
                              },
                              "mesh 0 primitive 1: a vertex placed by node 0 is not finite"},
                    LargeCase{"a_texture_coordinate_not_finite",
                              [](LargeGrids& g) { g.uvs[g.uvs.size() - 100] = INFINITY; },
                              "mesh 0 primitive 0: accessor 1 holds a number that is not finite"},
                    LargeCase{"a_colour_not_finite",
                              [](LargeGrids& g) { g.colours[g.colours.size() - 300] = kNaN; },
                              "mesh 0 primitive 1: accessor 4 holds a number that is not finite"}),
    [](const testing::TestParamInfo<LargeCase>& i) { return i.param.name; });

}  // namespace

namespace {

// Takes the values into vectors of its own, as the host's mesh would.
class VectorSink : public GltfVertexSink {
public:
    bool Reserve(size_t vertices, const bool* channels, std::string&) override {
        ++reserved;
        positions.assign(3 * vertices, -7.0f);  // what is not written shows
        for (int ch = 0; ch < kGltfChannels; ++ch)
            if (channels[ch]) this->channels[ch].assign(3 * vertices, -7.0f);
        return true;
    }
    float* Positions() override { return positions.data(); }
    float* Channel(int channel) override { return channels[channel].data(); }

    int reserved = 0;
    std::vector<float> positions;
    std::vector<std::vector<float>> channels = std::vector<std::vector<float>>(kGltfChannels);
};

// Takes the faces too; with wantsValues false, them alone. With oneByOne, the reader's runs
// are of one element each, made from the last to the first.
class FaceSink : public VectorSink {
public:
    explicit FaceSink(bool wantsValues, bool oneByOne = false)
        : wantsValues(wantsValues), oneByOne(oneByOne) {}
    float* Positions() override { return wantsValues ? VectorSink::Positions() : nullptr; }
    float* Channel(int channel) override {
        return wantsValues ? VectorSink::Channel(channel) : nullptr;
    }
    bool TakesFaces() const override { return true; }
    bool ReserveFaces(size_t faces, std::string&) override {
        ++facesReserved;
        corners.assign(3 * faces, 0xDEADu);  // what is not written shows
        materials.assign(faces, -7);
        return true;
    }
    void Faces(size_t first, const uint32_t* given, size_t count, int material) override {
        ASSERT_LE(first + count, materials.size());
        std::copy(given, given + 3 * count, corners.begin() + 3 * first);
        std::fill_n(materials.begin() + first, count, material);
    }
    void ForEachRun(size_t count, const std::function<void(size_t, size_t)>& work) override {
        if (!oneByOne) return work(0, count);
        for (size_t i = count; i > 0; --i) work(i - 1, i);
    }

    const bool wantsValues, oneByOne;
    int facesReserved = 0;
    std::vector<uint32_t> corners;
    std::vector<int> materials;
};

struct SinkCase {
    const char* name;
    std::function<void(GltfBuilder&)> make;
};

// The case's document, parsed.
class GltfSink : public testing::TestWithParam<SinkCase> {
protected:
    void SetUp() override {
        GltfBuilder b;
        GetParam().make(b);
        const std::vector<unsigned char> glb = b.Glb();
        ASSERT_TRUE(document.Parse(glb.data(), glb.size(), nullptr, why)) << why;
    }
    GltfDocument document;
    std::string why;
};

// Whatever path a primitive's values take (straight from the buffer, or through the reader's
// own conversion), the sink gets what the layout's own arrays hold.
TEST_P(GltfSink, TakesTheValuesTheLayoutHolds) {
    GltfTriangles own, taken;
    VectorSink sink;
    ASSERT_TRUE(document.Triangles(own, why)) << why;
    ASSERT_TRUE(document.Triangles(taken, sink, why)) << why;
    EXPECT_EQ(sink.reserved, 1);
    EXPECT_TRUE(taken.positions.empty());
    EXPECT_EQ(taken.Vertices(), own.Vertices());
    EXPECT_EQ(sink.positions, own.positions);
    for (int ch = 0; ch < kGltfChannels; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        EXPECT_TRUE(taken.channels[ch].empty());
        EXPECT_EQ(sink.channels[ch], own.channels[ch]);
    }
    EXPECT_EQ(taken.corners, own.corners);
    EXPECT_EQ(taken.materials, own.materials);
    ASSERT_EQ(taken.pieces.size(), own.pieces.size());
    for (size_t i = 0; i < own.pieces.size(); ++i) {
        EXPECT_EQ(taken.pieces[i].firstVertex, own.pieces[i].firstVertex);
        EXPECT_EQ(taken.pieces[i].firstFace, own.pieces[i].firstFace);
        EXPECT_EQ(taken.pieces[i].faces, own.pieces[i].faces);
        EXPECT_EQ(taken.pieces[i].mirrored, own.pieces[i].mirrored);
    }
    EXPECT_GT(own.Faces(), 0u);
}

// A sink that takes the faces gets the ones the layout would hold, and the layout keeps none of
// them, whether the sink takes the values too or not, and in whatever runs it has them made.
TEST_P(GltfSink, TakesTheFacesTheLayoutHolds) {
    GltfTriangles own;
    ASSERT_TRUE(document.Triangles(own, why)) << why;
    for (const bool values : {true, false})
        for (const bool oneByOne : {false, true}) {
            SCOPED_TRACE(values ? "with the values" : "faces alone");
            SCOPED_TRACE(oneByOne ? "in runs of one, backwards" : "in one run");
            GltfTriangles taken;
            FaceSink sink(values, oneByOne);
            ASSERT_TRUE(document.Triangles(taken, sink, why)) << why;
            EXPECT_EQ(sink.facesReserved, 1);
            EXPECT_TRUE(taken.corners.empty());
            EXPECT_TRUE(taken.materials.empty());
            EXPECT_EQ(taken.Faces(), own.Faces());
            EXPECT_EQ(sink.corners, own.corners);
            EXPECT_EQ(sink.materials, own.materials);
            if (values) {
                EXPECT_EQ(sink.positions, own.positions);
                for (int ch = 0; ch < kGltfChannels; ++ch)
                    EXPECT_EQ(sink.channels[ch], own.channels[ch]) << "channel " << ch;
            }
            ASSERT_EQ(taken.pieces.size(), own.pieces.size());
            for (size_t i = 0; i < own.pieces.size(); ++i) {
                EXPECT_EQ(taken.pieces[i].firstFace, own.pieces[i].firstFace);
                EXPECT_EQ(taken.pieces[i].faces, own.pieces[i].faces);
            }
        }
}

void TwoQuads(GltfBuilder& b) {
    b.doc["materials"] = json::array({json::object(), json::object()});
    const int position = b.Floats({0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0, -1}, "VEC3", 3);
    const int uv = b.Floats({0, 1, 1, 1, 1, 0.25f, 0, 0}, "VEC2", 2);
    b.Primitive(position, b.Indices({0, 1, 2, 0, 2, 3}), 4, 1)["attributes"]["TEXCOORD_0"] = uv;
    // The second without the texture set but with a colour, on 16-bit indices.
    const int more = b.Floats({2, 0, 0, 3, 0, 0, 3, 0, -1, 2, 0, -1}, "VEC3", 3);
    const std::vector<uint16_t> shorts = {0, 1, 2, 0, 2, 3};
    const int indices = b.Accessor({{"bufferView", b.View(shorts.data(), 12)},
                                    {"componentType", 5123},
                                    {"count", 6},
                                    {"type", "SCALAR"}});
    b.Primitive(more, indices)["attributes"]["COLOR_0"] =
        b.Floats({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}, "VEC4", 4);
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, GltfSink,
    testing::Values(SinkCase{"quad", [](GltfBuilder& b) { b = QuadDocument(); }},
                    SinkCase{"mirrored_and_moved",
                             [](GltfBuilder& b) {
                                 b = QuadDocument();
                                 b.doc["nodes"][0]["scale"] = {-1, 2, 1};
                                 b.doc["nodes"][0]["translation"] = {0.5, 0, 3};
                             }},
                    SinkCase{"two_primitives_of_other_channels", TwoQuads},
                    SinkCase{"two_instances",
                             [](GltfBuilder& b) {
                                 TwoQuads(b);
                                 b.doc["nodes"] =
                                     json::array({{{"children", {1, 2}}},
                                                  {{"mesh", 0}},
                                                  {{"mesh", 0}, {"scale", {-1, 1, 1}}}});
                                 b.doc["scenes"][0]["nodes"] = {0};
                             }},
                    SinkCase{"interleaved_without_indices",
                             [](GltfBuilder& b) {
                                 // x y z u v of each vertex in one view.
                                 const std::vector<float> rows = {0, 0, 0,  0, 0, 1, 0, 0,  1, 0,
                                                                  1, 0, -1, 1, 1, 0, 0, 0,  0, 0,
                                                                  1, 0, -1, 1, 1, 0, 0, -1, 0, 1};
                                 const int view = b.View(rows.data(), rows.size() * 4, 20);
                                 const int position = b.Accessor({{"bufferView", view},
                                                                  {"componentType", 5126},
                                                                  {"count", 6},
                                                                  {"type", "VEC3"}});
                                 const int uv = b.Accessor({{"bufferView", view},
                                                            {"byteOffset", 12},
                                                            {"componentType", 5126},
                                                            {"count", 6},
                                                            {"type", "VEC2"}});
                                 b.Primitive(position)["attributes"]["TEXCOORD_1"] = uv;
                             }},
                    SinkCase{"strip_with_normalized_texture_set",
                             [](GltfBuilder& b) {
                                 const int position = b.Floats(
                                     {0, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, -1, 0, 0, -2}, "VEC3", 3);
                                 const std::vector<uint8_t> uv = {0,   255, 255, 255, 0,
                                                                  128, 255, 128, 0,   0};
                                 const int set =
                                     b.Accessor({{"bufferView", b.View(uv.data(), uv.size())},
                                                 {"componentType", 5121},
                                                 {"normalized", true},
                                                 {"count", 5},
                                                 {"type", "VEC2"}});
                                 b.Primitive(position, -1, 5)["attributes"]["TEXCOORD_0"] = set;
                             }},
                    SinkCase{"fans_of_more_faces_than_a_run",
                             [](GltfBuilder& b) {
                                 // Faces go to a sink in runs: these cross the runs' ends.
                                 b.doc["materials"] = json::array({json::object(), json::object()});
                                 for (int fan = 0; fan < 2; ++fan) {
                                     std::vector<float> xyz = {0, 0, 0};
                                     std::vector<uint32_t> order = {0};
                                     for (int i = 0; i < 1500 + fan * 700; ++i) {
                                         xyz.insert(xyz.end(), {float(fan), 1.0f, -float(i)});
                                         order.push_back(uint32_t(i + 1));
                                     }
                                     const int position = b.Floats(xyz, "VEC3", 3);
                                     b.Primitive(position, b.Indices(order), 6, 1 - fan);
                                 }
                             }}),
    [](const testing::TestParamInfo<SinkCase>& i) { return i.param.name; });

}  // namespace

namespace {

// A .glb with its JSON chunk edited, laid out again.
std::vector<unsigned char> EditedGlb(const std::vector<unsigned char>& glb,
                                     const std::function<void(json&)>& edit) {
    uint32_t length;
    std::memcpy(&length, glb.data() + 12, 4);
    json doc = json::parse(glb.begin() + 20, glb.begin() + 20 + length);
    edit(doc);
    std::string text = doc.dump();
    while (text.size() % 4) text += ' ';
    std::vector<unsigned char> out(glb.begin(), glb.begin() + 20);
    const uint32_t total = uint32_t(glb.size() - length + text.size());
    const uint32_t textLength = uint32_t(text.size());
    std::memcpy(out.data() + 8, &total, 4);
    std::memcpy(out.data() + 12, &textLength, 4);
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), glb.begin() + 20 + length, glb.end());
    return out;
}

struct InPlaceCase {
    const char* name;
    std::function<void(json&)> edit;
};

class GltfInPlace : public testing::TestWithParam<InPlaceCase> {};

// A .glb read where its bytes lie reads and refuses as one whose buffers the library copies,
// and writes back the same bytes; the document holds the bytes while it reads them there.
TEST_P(GltfInPlace, ReadsAsTheLibrarysCopyDoes) {
    GltfBuilder b = QuadDocument();
    const unsigned char png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    b.View(png, sizeof png);
    const std::vector<unsigned char> glb = EditedGlb(b.Glb(), GetParam().edit);
    std::string copiedWhy, why;
    GltfDocument copied;
    const bool copiedParsed = copied.Parse(glb.data(), glb.size(), nullptr, copiedWhy);
    auto held = std::make_shared<std::vector<unsigned char>>(glb);
    std::weak_ptr<std::vector<unsigned char>> watch = held;
    auto document = std::make_unique<GltfDocument>();
    const bool parsed = document->Parse(held, held->data(), held->size(), nullptr, why);
    held.reset();
    ASSERT_EQ(parsed, copiedParsed) << why << " / " << copiedWhy;
    EXPECT_EQ(why, copiedWhy);
    if (!parsed) return;
    EXPECT_FALSE(watch.expired());
    GltfTriangles own, read;
    ASSERT_TRUE(copied.Triangles(own, why)) << why;
    ASSERT_TRUE(document->Triangles(read, why)) << why;
    EXPECT_EQ(read.positions, own.positions);
    EXPECT_EQ(read.corners, own.corners);
    EXPECT_EQ(read.channels, own.channels);
    const std::vector<float> values(read.Faces() * 9, 0.25f);
    for (const bool binary : {true, false}) {
        std::vector<unsigned char> want, got;
        ASSERT_TRUE(copied.WriteWithChannel(own, 2, values.data(), binary, nullptr, want, why))
            << why;
        ASSERT_TRUE(document->WriteWithChannel(read, 2, values.data(), binary, nullptr, got, why))
            << why;
        EXPECT_EQ(got, want);
    }
    document.reset();
    EXPECT_TRUE(watch.expired());
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, GltfInPlace,
    testing::Values(
        InPlaceCase{"one_buffer", [](json&) {}},
        InPlaceCase{"image_in_a_buffer_view",
                    [](json& d) {
                        d["images"] = json::array(
                            {{{"bufferView", 3}, {"mimeType", "image/png"}}, {{"uri", "a.png"}}});
                    }},
        InPlaceCase{"two_buffers_on_the_chunk",
                    [](json& d) {
                        d["buffers"].push_back({{"byteLength", 8}, {"name", "second"}});
                        d["bufferViews"][3]["buffer"] = 1;
                        d["bufferViews"][3]["byteOffset"] = 0;
                        d["images"] = json::array({{{"bufferView", 3}}});
                    }},
        InPlaceCase{"buffer_longer_than_the_chunk",
                    [](json& d) { d["buffers"][0]["byteLength"] = 4096; }},
        InPlaceCase{"buffer_of_no_bytes", [](json& d) { d["buffers"][0]["byteLength"] = 0; }},
        InPlaceCase{"buffer_length_not_a_count",
                    [](json& d) { d["buffers"][0]["byteLength"] = -4; }},
        InPlaceCase{"buffer_with_a_uri",
                    [](json& d) {
                        d["buffers"].push_back(
                            {{"byteLength", 3},
                             {"uri", "data:application/octet-stream;base64,AAAA"}});
                    }},
        InPlaceCase{"image_in_a_view_and_named_by_uri",
                    [](json& d) {
                        d["images"] = json::array({{{"bufferView", 3}, {"uri", "a.png"}}});
                    }},
        InPlaceCase{"view_past_the_buffer",
                    [](json& d) { d["bufferViews"][3]["byteLength"] = 4000; }}),
    [](const testing::TestParamInfo<InPlaceCase>& i) { return i.param.name; });

// A document of text keeps none of the bytes it was read from.
TEST(GltfInPlaceText, KeepsNoBytes) {
    const json doc = {{"asset", {{"version", "2.0"}}}};
    const std::string text = doc.dump();
    auto held = std::make_shared<std::string>(text);
    std::weak_ptr<std::string> watch = held;
    GltfDocument document;
    std::string why;
    ASSERT_TRUE(document.Parse(held, reinterpret_cast<const unsigned char*>(held->data()),
                               held->size(), nullptr, why))
        << why;
    held.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
