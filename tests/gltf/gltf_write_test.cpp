/*
 * Checks what exporting and mapping write as glTF, in binary and text form, by reading the files
 * back in two ways: through tinygltf, to compare accessors, nodes and extras with the source
 * document, and through the host's importer, to compare face corners. The fixtures own a scratch
 * folder and the captured output, and most cases import, edit the mesh in place, export and read
 * back. Two tests skip the scene and drive the document class directly, in the order parse, get
 * the triangle layout, write with that same layout. Two parameterised suites cover documents that
 * can't take a moved vertex, and changes near the end of a large grid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gltffile/gltf_document.h"
#include "gltffile/tiny_gltf_config.h"
#include "host/app/map_command.h"
#include "host/app/model_file.h"
#include "hostsdk/tri_object.h"
#include "tests/app/app_support.h"
#include "tests/gltf/gltf_builder.h"

namespace {

using json = nlohmann::json;

const std::string kExamples = EXAMPLES_DIR;

// A written file as the glTF library reads it, on its own: no code of the host's reader.
tinygltf::Model ReadBack(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    // Images are accepted without being decoded, so a model loads whatever its image bytes are.
    // Tests that care about an image compare its raw bytes in the buffer instead.
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                             const unsigned char*, int, void*) { return true; },
                          nullptr);
    std::string err, warn;
    // The form is told by the four magic bytes that open a binary file, not by the extension, so a
    // writer that put text into a .glb would be read as text.
    const bool binary = bytes.compare(0, 4, "glTF") == 0;
    const bool ok =
        binary ? loader.LoadBinaryFromMemory(&model, &err, &warn,
                                             reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<unsigned>(bytes.size()), "")
               : loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                            static_cast<unsigned>(bytes.size()), "");
    // An ASSERT can't be used in a function that returns a value. After a failed load the model
    // still comes back, perhaps half filled, so the failure shown here comes before whatever the
    // caller then trips over.
    EXPECT_TRUE(ok) << path << ": " << err;
    return model;
}

// The values of an accessor of floats, `n` each.
std::vector<float> FloatsOf(const tinygltf::Model& m, int accessor, int n) {
    // The caller must pass the `n` that fits the accessor, 3 for a VEC3 or 2 for a VEC2, and an
    // accessor of floats: neither is checked here.
    const tinygltf::Accessor& a = m.accessors[accessor];
    const tinygltf::BufferView& v = m.bufferViews[a.bufferView];
    // A stride of 0 means the values are packed, so a VEC3 steps by 3 * 4 = 12 bytes. An
    // interleaved view gives its own, larger step.
    const size_t stride = v.byteStride ? v.byteStride : n * 4;
    const unsigned char* p = m.buffers[v.buffer].data.data() + v.byteOffset + a.byteOffset;
    std::vector<float> out(a.count * n);
    // Copied by memcpy because the bytes of a buffer carry no promise of float alignment. The
    // result is flat: value i starts at out[i * n].
    for (size_t i = 0; i < a.count; ++i) std::memcpy(&out[i * n], p + i * stride, n * 4);
    return out;
}

// Widens 32-bit (5125) and 16-bit (5123) indices to one type, so that two files compare equal even
// if they store their indices in different widths. Another component type would leave zeros.
// Indices are read as packed, with no look at the view's stride.
std::vector<uint32_t> IndicesOf(const tinygltf::Model& m, int accessor) {
    const tinygltf::Accessor& a = m.accessors[accessor];
    const tinygltf::BufferView& v = m.bufferViews[a.bufferView];
    const unsigned char* p = m.buffers[v.buffer].data.data() + v.byteOffset + a.byteOffset;
    std::vector<uint32_t> out(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        if (a.componentType == 5125) std::memcpy(&out[i], p + 4 * i, 4);
        if (a.componentType == 5123) {
            uint16_t s;
            std::memcpy(&s, p + 2 * i, 2);
            out[i] = s;
        }
    }
    return out;
}

// Shared ground for the mapping and export tests: a scratch folder for what they write, and the
// text captured from the last job, which the assertions print when a job fails.
class GltfWrite : public SceneTest {
protected:
    // Takes the options by value, so setting fromUV doesn't reach the caller's copy. Whatever the
    // caller put in fromUV is overwritten: it is true exactly when no unwrapped model is named.
    // The result is the command's exit code, 0 for success.
    int Map(MapOptions o) {
        o.fromUV = o.unwrapped.empty();
        return RunCapturing([&] { return RunMapCommand(o); }, output, errors);
    }
    // `model` is used as given, so it must be a full path, while `out` is a bare name placed in
    // the scratch folder. The unwrapped model is left unset, which is what makes Map turn fromUV
    // on.
    MapOptions FromUV(const std::string& model, const char* out, int channel = 1) {
        MapOptions o;
        o.model = model;
        o.out = folder.File(out);
        o.channel = channel;
        o.width = 2;
        o.framePos = Point3(0.5f, -1, 0);
        return o;
    }
    ScratchFolder folder{"gltf-write"};
    std::string output, errors;
};

// Maps the same tiles from their text and binary forms into channel 2, which glTF stores as
// TEXCOORD_1, one less than the host's number. Everything else in the document has to come through
// unchanged.
TEST_F(GltfWrite, AMappedGltfModelKeepsItsDocumentAndGainsTheChannel) {
    for (const char* model : {"tiles.gltf", "tiles.glb"}) {
        MapOptions o = FromUV(kExamples + "/" + model, "mapped.glb", 2);
        ASSERT_EQ(Map(o), 0) << errors;
        // Both inputs are held against the binary file, so the two example files must go on
        // describing the same document in the same order.
        const tinygltf::Model in = ReadBack(kExamples + "/tiles.glb");
        const tinygltf::Model out = ReadBack(o.out);
        ASSERT_EQ(out.meshes.size(), in.meshes.size());
        ASSERT_EQ(out.nodes.size(), in.nodes.size());
        for (size_t i = 0; i < in.nodes.size(); ++i) {
            EXPECT_EQ(out.nodes[i].name, in.nodes[i].name);
            EXPECT_EQ(out.nodes[i].rotation, in.nodes[i].rotation);
            EXPECT_EQ(out.nodes[i].translation, in.nodes[i].translation);
            EXPECT_EQ(out.nodes[i].children, in.nodes[i].children);
        }
        ASSERT_EQ(out.materials.size(), 2u);
        EXPECT_EQ(out.materials[0].name, "left");
        EXPECT_EQ(out.materials[1].pbrMetallicRoughness.baseColorTexture.index, 0);
        ASSERT_EQ(out.images.size(), 1u);
        // The image must sit in a buffer view of the output even when the input was the text form,
        // and its bytes must be those of the PNG on disk, not a new encoding.
        const tinygltf::BufferView& iv = out.bufferViews[out.images[0].bufferView];
        EXPECT_EQ(out.images[0].mimeType, "image/png");
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(out.buffers[0].data.data()) + iv.byteOffset,
                        iv.byteLength),
            ReadBytes(kExamples + "/tiles.png"));
        EXPECT_TRUE(out.extras.Has("made by"));
        const auto& inPrims = in.meshes[0].primitives;
        const auto& outPrims = out.meshes[0].primitives;
        ASSERT_EQ(outPrims.size(), inPrims.size());
        for (size_t p = 0; p < inPrims.size(); ++p) {
            EXPECT_EQ(outPrims[p].material, inPrims[p].material);
            EXPECT_TRUE(outPrims[p].extras.Has("half"));
            // From its own first set the channel needs no vertex split: the rest is as it was.
            for (const char* kept : {"POSITION", "NORMAL", "TEXCOORD_0"}) {
                // strcmp gives 0 for TEXCOORD_0 alone, so that set is read as pairs and the
                // positions and normals as triples.
                const int n = std::strcmp(kept, "TEXCOORD_0") ? 3 : 2;
                EXPECT_EQ(FloatsOf(out, outPrims[p].attributes.at(kept), n),
                          FloatsOf(in, inPrims[p].attributes.at(kept), n))
                    << kept;
            }
            EXPECT_EQ(IndicesOf(out, outPrims[p].indices), IndicesOf(in, inPrims[p].indices));
            const std::vector<float> first =
                FloatsOf(out, outPrims[p].attributes.at("TEXCOORD_0"), 2);
            const std::vector<float> second =
                FloatsOf(out, outPrims[p].attributes.at("TEXCOORD_1"), 2);
            ASSERT_EQ(second.size(), first.size());
            // Compared through the indices, so the vertices that triangles use are the ones
            // checked. A tolerance is allowed here, where the kept attributes above had to match
            // exactly.
            for (uint32_t corner : IndicesOf(out, outPrims[p].indices)) {
                EXPECT_NEAR(second[2 * corner], first[2 * corner], 1e-5f);
                EXPECT_NEAR(second[2 * corner + 1], first[2 * corner + 1], 1e-5f);
            }
        }
        // Clears the scene so that the second input doesn't meet the nodes of the first. The
        // output name is the same both times, so the file is read before the next round replaces
        // it.
        ResetScene();
    }
}

// Channel 3 becomes TEXCOORD_2 while the source leaves TEXCOORD_1 free, so the writer has to fill
// the gap as well as add the channel.
TEST_F(GltfWrite, TextOutputEmbedsItsBuffer) {
    MapOptions o = FromUV(kExamples + "/tiles.gltf", "mapped.gltf", 3);
    ASSERT_EQ(Map(o), 0) << errors;
    const std::string text = ReadBytes(o.out);
    EXPECT_NE(text.find("\"uri\":\"data:application/octet-stream;base64,"), std::string::npos);
    // One file in the folder means that no separate buffer file was written beside the text.
    EXPECT_EQ(folder.Files().size(), 1u);
    const tinygltf::Model out = ReadBack(o.out);
    ASSERT_EQ(out.buffers.size(), 1u);
    for (const auto& p : out.meshes[0].primitives) {
        // Texture sets are numbered without a gap: the one the channel skipped is there.
        EXPECT_EQ(p.attributes.count("TEXCOORD_1"), 1u);
        EXPECT_EQ(p.attributes.count("TEXCOORD_2"), 1u);
    }
}

// Corner values of the host's faces of one quad: each vertex its own, but vertex 2 takes
// `second` in the quad's second triangle.
std::vector<float> QuadCorners(const GltfTriangles& layout, float second) {
    // Gives three floats a corner, the third left at 0. Corners 0 to 2 are the first triangle and
    // 3 to 5 the second, hence the test for c >= 3. With `second` at 1 vertex 2 has the same u in
    // both triangles; with 0.5 it needs two values.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<float> v(layout.corners.size() * 3, 0.0f);
    for (size_t c = 0; c < layout.corners.size(); ++c) {
        const uint32_t vertex = layout.corners[c];
        v[3 * c] = vertex == 2 && c >= 3 ? second : uv[vertex][0];
        v[3 * c + 1] = uv[vertex][1];
    }
    return v;
}

// Runs four cases: with and without a mirroring node, and with vertex 2 agreeing or disagreeing
// between its two triangles. Only the disagreeing ones may grow the vertex count.
TEST_F(GltfWrite, AVertexIsSplitOnlyWhereTheChannelNeedsTwoValues) {
    for (const bool mirrored : {false, true})
        for (float second : {1.0f, 0.5f}) {
            SCOPED_TRACE(mirrored ? "mirrored" : "as it is");
            GltfBuilder b = QuadDocument();
            // Vertex 2 gets a normal unlike the other three, so a copy made from the wrong vertex
            // would show up in the comparison below.
            const int normal = b.Floats({0, 1, 0, 0, 1, 0, 0.6f, 0.8f, 0, 0, 1, 0}, "VEC3", 3);
            b.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = normal;
            // One negative scale factor turns the handedness over, so the host has to swap two
            // corners of each face to keep it facing the same way.
            if (mirrored) b.doc["nodes"][0]["scale"] = {-1, 1, 1};
            const std::vector<unsigned char> glb = b.Glb();
            GltfDocument document;
            std::string why;
            ASSERT_TRUE(document.Parse(glb.data(), glb.size(), nullptr, why)) << why;
            GltfTriangles layout;
            ASSERT_TRUE(document.Triangles(layout, why)) << why;
            // The host turned the mirrored faces' winding; the document keeps its own.
            ASSERT_EQ(layout.corners[1], mirrored ? 2u : 1u);
            std::vector<unsigned char> bytes;
            // The values go in by the layout's corners, in the host's winding, so the writer must
            // match them to the document's own corner order. The indices expected below are the
            // same whether mirrored or not.
            ASSERT_TRUE(document.WriteWithChannel(layout, 2, QuadCorners(layout, second).data(),
                                                  true, nullptr, bytes, why))
                << why;
            const std::string path = folder.File("split.glb");
            GltfBuilder::Write(path, bytes.data(), bytes.size());
            const tinygltf::Model out = ReadBack(path);
            const tinygltf::Primitive& p = out.meshes[0].primitives[0];
            const std::vector<uint32_t> indices = IndicesOf(out, p.indices);
            const std::vector<float> normals = FloatsOf(out, p.attributes.at("NORMAL"), 3);
            const std::vector<float> first = FloatsOf(out, p.attributes.at("TEXCOORD_0"), 2);
            const std::vector<float> added = FloatsOf(out, p.attributes.at("TEXCOORD_1"), 2);
            if (second == 1.0f) {
                // Four vertices of two floats make 8. A fifth vertex would make 10, so this also
                // catches a split that wasn't needed.
                EXPECT_EQ(added.size(), 8u);
                EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
                continue;
            }
            // Vertex 2 has a copy for the second triangle, with all it had.
            ASSERT_EQ(added.size(), 10u);
            // The copy is appended as vertex 4 and only the second triangle is pointed at it, so
            // the first four vertices keep their numbers.
            EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 0, 4, 3}));
            // Vertex 4 starts at float 4 * 3 = 12 and vertex 2 at 2 * 3 = 6, so these are the two
            // normals side by side.
            EXPECT_EQ(std::vector<float>(normals.begin() + 12, normals.end()),
                      std::vector<float>(normals.begin() + 6, normals.begin() + 9));
            EXPECT_EQ(first[8], first[4]);
            EXPECT_EQ(first[9], first[5]);
            EXPECT_EQ(out.accessors[p.attributes.at("POSITION")].count, 5u);
            // With two floats a vertex, added[4] is the u of vertex 2 and added[8] the u of its
            // copy, 1 and 0.5. The host's v of 1 is stored as 1 - 1 = 0, since glTF counts v from
            // the top.
            EXPECT_FLOAT_EQ(added[4], 1.0f);
            EXPECT_FLOAT_EQ(added[8], 0.5f);
            EXPECT_FLOAT_EQ(added[9], 0.0f);  // v = 1 from the top
        }
}

// The texture coordinate of each face corner of a model, as the host reads it.
std::vector<Point3> Corners(const std::string& path, int channel) {
    // Lists three values a face in face order, so two models compare without regard to how their
    // map vertices are numbered or shared. A failed import or a missing channel is reported here
    // and gives an empty list.
    std::vector<Point3> corners;
    ObjImportResult r = ImportModel(path);
    EXPECT_NE(r.node, nullptr) << r.error;
    if (!r.node) return corners;
    Object* obj = r.node->GetObjectRef();
    Object* tri = obj->ConvertToType(0, triObjectClassID);
    Mesh& m = static_cast<TriObject*>(tri)->mesh;
    EXPECT_TRUE(m.mapSupport(channel)) << path;
    if (m.mapSupport(channel))
        for (int j = 0; j < m.numFaces; ++j)
            for (int k = 0; k < 3; ++k)
                corners.push_back(m.mapVerts(channel)[m.mapFaces(channel)[j].t[k]]);
    // The conversion may return the node's own object or a new one. Only a new one belongs to this
    // function, and `m` refers into it, so it goes after the corners are copied out.
    if (tri != obj) tri->DeleteThis();
    GetCOREInterface()->DeleteNode(r.node);
    return corners;
}

// Compares u and v but not the third component, and stops at the first corner that differs. An
// ASSERT here leaves just this helper: the calling test goes on.
void ExpectSame(const std::vector<Point3>& got, const std::vector<Point3>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i].x, want[i].x, 1e-6f) << "corner " << i;
        ASSERT_NEAR(got[i].y, want[i].y, 1e-6f) << "corner " << i;
    }
}

// Builds an OBJ from the glTF tiles so that both formats hold the same faces, then runs three
// jobs. The one from OBJ to OBJ is the reference for the two that cross between formats.
TEST_F(GltfWrite, JobsBetweenObjAndGltfMapAsTheObjJobDoes) {
    ObjImportResult tiles = ImportModel(kExamples + "/tiles.gltf");
    ASSERT_NE(tiles.node, nullptr) << tiles.error;
    const std::string obj = folder.File("tiles.obj");
    ASSERT_TRUE(ExportModel(tiles.node, 0, obj, 1).ok);
    // The imported node has served its purpose once the OBJ is written, so the jobs start from an
    // empty scene.
    ResetScene();

    ASSERT_EQ(Map(FromUV(obj, "obj_to_obj.obj")), 0) << errors;
    ASSERT_EQ(Map(FromUV(obj, "obj_to_gltf.glb")), 0) << errors;
    ASSERT_EQ(Map(FromUV(kExamples + "/tiles.gltf", "gltf_to_obj.obj")), 0) << errors;
    const std::vector<Point3> want = Corners(folder.File("obj_to_obj.obj"), 1);
    // 48 faces of 3 corners, 144 in all. Checking the size guards against two empty lists
    // comparing equal further on.
    ASSERT_EQ(want.size(), 48u * 3);
    ExpectSame(Corners(folder.File("obj_to_gltf.glb"), 1), want);
    ExpectSame(Corners(folder.File("gltf_to_obj.obj"), 1), want);
}

TEST_F(GltfWrite, AModelOfPolygonsGoesOutAsTrianglesWithEveryChannel) {
    ObjImportResult cylinder = ImportModel(kExamples + "/cylinder.obj");
    ASSERT_NE(cylinder.node, nullptr) << cylinder.error;
    const std::string path = folder.File("cylinder.glb");
    ASSERT_TRUE(ExportModel(cylinder.node, 0, path, 1).ok);
    // The exported node may hold polygons, so the expected triangles come from the host's own
    // conversion. The file must list its faces in that same order for the loop below to match them
    // up.
    Object* tri = cylinder.node->GetObjectRef()->ConvertToType(0, triObjectClassID);
    Mesh& want = static_cast<TriObject*>(tri)->mesh;
    ObjImportResult back = ImportModel(path);
    ASSERT_NE(back.node, nullptr) << back.error;
    Mesh& got = static_cast<TriObject*>(back.node->GetObjectRef())->mesh;
    ASSERT_EQ(got.numFaces, want.numFaces);
    // +Z up to +Y up and back is exact.
    for (int j = 0; j < want.numFaces; ++j) {
        EXPECT_EQ(got.faces[j].getMatID(), want.faces[j].getMatID());
        for (int k = 0; k < 3; ++k) {
            const Point3 a = got.verts[got.faces[j].v[k]], b = want.verts[want.faces[j].v[k]];
            // Swapping axes and changing a sign loses no bits, so positions must be equal
            // outright. Texture coordinates get a small tolerance.
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "face " << j;
            const Point3 u = got.mapVerts(1)[got.mapFaces(1)[j].t[k]];
            const Point3 w = want.mapVerts(1)[want.mapFaces(1)[j].t[k]];
            ASSERT_NEAR(u.x, w.x, 1e-6f);
            ASSERT_NEAR(u.y, w.y, 1e-6f);
        }
    }
    // `want` refers into this object, so it can't go before the comparisons are done.
    if (tri != cylinder.node->GetObjectRef()) tri->DeleteThis();
}

// Imports and deletes tiles from the glTF file, then exports a node read from an OBJ of the same
// shape. If a document were still found by faces and place, the old image and material names would
// turn up in the output.
TEST_F(GltfWrite, ANodeMadeAfterADeletedGltfNodeIsWrittenAsItsOwnMesh) {
    // A node of the same faces at the same place must not take the deleted one's document.
    ObjImportResult first = ImportModel(kExamples + "/tiles.gltf");
    ASSERT_NE(first.node, nullptr);
    GetCOREInterface()->DeleteNode(first.node);
    ObjImportResult tiles = ImportModel(kExamples + "/tiles.gltf");
    const std::string obj = folder.File("plain.obj");
    ASSERT_TRUE(ExportModel(tiles.node, 0, obj, 1).ok);
    GetCOREInterface()->DeleteNode(tiles.node);
    ObjImportResult plain = ImportModel(obj);
    ASSERT_NE(plain.node, nullptr);
    const std::string out = folder.File("plain.glb");
    ASSERT_TRUE(ExportModel(plain.node, 0, out, 1).ok);
    const tinygltf::Model written = ReadBack(out);
    EXPECT_TRUE(written.images.empty());
    // The tiles' own first material is called "left", so a made-up name shows that the materials
    // were written from the mesh.
    EXPECT_EQ(written.materials[0].name, "material 0");
}

// The host's mesh of an imported node, to deform as a modifier or an edit would.
Mesh& MeshOf(INode* node) {
    // The cast isn't checked, so the node's object must already be a TriObject, as the tests' glTF
    // imports are. The reference is into the node's own object: edits change the scene, and it
    // dies with the node.
    return static_cast<TriObject*>(node->GetObjectRef())->mesh;
}

// Writing to the vertex array directly tells nobody, so the tests call this after each change to a
// position and before they export.
void Moved(INode* node) {
    node->GetObjectRef()->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

// The host's positions of each face corner of a model as read back.
std::vector<Point3> CornerPositions(const std::string& path) {
    std::vector<Point3> corners;
    ObjImportResult r = ImportModel(path);
    EXPECT_NE(r.node, nullptr) << r.error;
    if (!r.node) return corners;
    const Mesh& m = MeshOf(r.node);
    for (int j = 0; j < m.numFaces; ++j)
        for (int k = 0; k < 3; ++k) corners.push_back(m.verts[m.faces[j].v[k]]);
    // `m` belongs to the node, so the positions are copied out before the node is deleted.
    // Deleting it keeps the node under test alone in the scene.
    GetCOREInterface()->DeleteNode(r.node);
    return corners;
}

std::vector<Point3> CornerPositions(const Mesh& m) {
    std::vector<Point3> corners;
    for (int j = 0; j < m.numFaces; ++j)
        for (int k = 0; k < 3; ++k) corners.push_back(m.verts[m.faces[j].v[k]]);
    return corners;
}

void ExpectNear(const std::vector<Point3>& got, const std::vector<Point3>& want, float within) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, within) << "corner " << i;
        EXPECT_NEAR(got[i].y, want[i].y, within) << "corner " << i;
        EXPECT_NEAR(got[i].z, want[i].z, within) << "corner " << i;
    }
}

// The bounds glTF requires of a POSITION accessor, as its values give them.
void ExpectBoundsOf(const tinygltf::Model& m, int accessor) {
    // Each component is scanned on its own from its first value in steps of 3, so the accessor
    // must hold at least one vertex. A float widens to double exactly, which is why the stored
    // bounds can be compared with no tolerance.
    const std::vector<float> v = FloatsOf(m, accessor, 3);
    const tinygltf::Accessor& a = m.accessors[accessor];
    ASSERT_EQ(a.minValues.size(), 3u);
    ASSERT_EQ(a.maxValues.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        float lo = v[c], hi = v[c];
        for (size_t i = c; i < v.size(); i += 3) lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
        EXPECT_EQ(a.minValues[c], double(lo)) << "component " << c;
        EXPECT_EQ(a.maxValues[c], double(hi)) << "component " << c;
    }
}

// Adds a direct export of a node, with no mapping job in between, for tests that deform a mesh and
// ask whether its original document can still carry the result.
class GltfWriteBack : public GltfWrite {
protected:
    // Exports with standard error captured; the written file's path.
    std::string Export(INode* node, const char* name, int channel) {
        const std::string path = folder.File(name);
        // The callback returns 0 or 1 as an exit code would. What the export prints lands in
        // `errors`, which tests read straight afterwards, before another export is captured.
        const int failed = RunCapturingErrors(
            [&] {
                const ObjExportResult r = ExportModel(node, 0, path, channel);
                EXPECT_TRUE(r.ok) << r.error;
                return r.ok ? 0 : 1;
            },
            errors);
        EXPECT_EQ(failed, 0);
        return path;
    }
};

// A quad under a node that turns, scales and moves it, so that a vertex's place in the file
// is its node's inverse of where the host has it.
GltfBuilder PlacedQuad() {
    // The rotation is a unit quaternion, 0.6 * 0.6 + 0.8 * 0.8 = 1, and no scale factor is 0, so
    // the transform has an inverse. The uneven scale makes a wrong order of undoing turn and scale
    // show.
    GltfBuilder b = QuadDocument();
    b.doc["nodes"][0]["translation"] = {1.5, -2, 0.25};
    b.doc["nodes"][0]["rotation"] = {0, 0.6, 0, 0.8};
    b.doc["nodes"][0]["scale"] = {2, 0.5, 3};
    b.doc["nodes"][0]["name"] = "placed";
    b.doc["meshes"][0]["primitives"][0]["extras"] = {{"kept", true}};
    return b;
}

// Exports three times: untouched, with vertex 2 moved, and with it put back. The middle file must
// show the move in the node's own space, and the last must equal the first.
TEST_F(GltfWriteBack, MovedVerticesGoIntoTheDocumentInTheirNodesSpace) {
    for (const bool text : {false, true})
        for (const int channel : {-1, 1}) {
            SCOPED_TRACE(std::string(text ? "gltf" : "glb") + " channel " +
                         std::to_string(channel));
            GltfBuilder b = PlacedQuad();
            const std::string input =
                text ? b.WriteText(folder.path, "placed") : b.WriteGlb(folder.path, "placed");
            ObjImportResult r = ImportModel(input);
            ASSERT_NE(r.node, nullptr) << r.error;
            // Taken before any edit, from a binary export even when the input was text, so it can
            // be compared byte for byte with the last one.
            const std::string before = ReadBytes(Export(r.node, "before.glb", channel));
            Mesh& m = MeshOf(r.node);
            const Point3 was = m.verts[2];
            // The three offsets differ, so a swapped axis would be noticed. The rise of 1.25 in
            // the host's z is glTF's y, which the node's turn about y leaves alone; divided by the
            // scale of 0.5 it is 2.5 in the file.
            m.verts[2] = Point3(was.x + 0.75f, was.y - 0.5f, was.z + 1.25f);
            Moved(r.node);
            const std::string path = Export(r.node, "moved.glb", channel);
            EXPECT_EQ(errors, "");
            const std::vector<Point3> want = CornerPositions(m);
            ExpectNear(CornerPositions(path), want, 1e-5f);

            // The document is the user's still: the node, its transform and the primitive's own
            // data, with bounds that fit the new positions.
            const tinygltf::Model in = ReadBack(b.WriteGlb(folder.path, "reference"));
            const tinygltf::Model out = ReadBack(path);
            ASSERT_EQ(in.nodes.size(), 1u);
            ASSERT_EQ(out.nodes.size(), 1u);
            EXPECT_EQ(out.nodes[0].name, "placed");
            EXPECT_EQ(out.nodes[0].translation, in.nodes[0].translation);
            EXPECT_EQ(out.nodes[0].rotation, in.nodes[0].rotation);
            EXPECT_EQ(out.nodes[0].scale, in.nodes[0].scale);
            const tinygltf::Primitive& p = out.meshes[0].primitives[0];
            EXPECT_TRUE(p.extras.Has("kept"));
            EXPECT_EQ(IndicesOf(out, p.indices), IndicesOf(in, in.meshes[0].primitives[0].indices));
            ExpectBoundsOf(out, p.attributes.at("POSITION"));
            // Only the moved vertex changed in the file: the others are its own values.
            const std::vector<float> got = FloatsOf(out, p.attributes.at("POSITION"), 3);
            const std::vector<float> had =
                FloatsOf(in, in.meshes[0].primitives[0].attributes.at("POSITION"), 3);
            ASSERT_EQ(got.size(), had.size());
            for (size_t i = 0; i < got.size(); ++i) {
                // i / 3 is the vertex a float belongs to, so 6, 7 and 8 are skipped. The rest must
                // match exactly: running them through the transform and back could change their
                // last bits.
                if (i / 3 != 2) {
                    EXPECT_EQ(got[i], had[i]) << "value " << i;
                }
            }
            EXPECT_NE(got[6], had[6]);

            // Put back where it was, the vertex gives the document as it was, byte for byte.
            m.verts[2] = was;
            Moved(r.node);
            EXPECT_EQ(ReadBytes(Export(r.node, "back.glb", channel)), before);
            ResetScene();
        }
}

// Joins the two changes: vertex 2 moves and also needs two texture values. Its copy has to take
// the new position, or the quad would tear along its diagonal.
TEST_F(GltfWriteBack, AMovedVertexOfASplitOneMovesWithItsCopies) {
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as it is");
        GltfBuilder b = PlacedQuad();
        if (mirrored) b.doc["nodes"][0]["scale"] = {-2, 0.5, 3};
        const std::vector<unsigned char> glb = b.Glb();
        GltfDocument document;
        std::string why;
        ASSERT_TRUE(document.Parse(glb.data(), glb.size(), nullptr, why)) << why;
        GltfTriangles layout;
        ASSERT_TRUE(document.Triangles(layout, why)) << why;
        // The layout holds three floats a vertex in the host's space. The copy is edited and the
        // layout left alone, as it is what the moved positions are compared with.
        std::vector<float> positions = layout.positions;
        EXPECT_EQ(document.ComparePositions(layout, positions.data(), why), GltfPositions::Same);
        // Float 3 * 2 + 2 = 8 is the z of vertex 2. The same comparison that gave Same for
        // untouched positions must now answer Held, and the write below depends on that.
        positions[3 * 2 + 2] += 2.0f;
        ASSERT_EQ(document.ComparePositions(layout, positions.data(), why), GltfPositions::Held)
            << why;
        GltfBytes bytes;
        ASSERT_TRUE(document.WriteWithChannel(layout, 2, QuadCorners(layout, 0.5f).data(), nullptr,
                                              true, nullptr, bytes, why, positions.data()))
            << why;
        const std::string path = folder.File("split.glb");
        const std::vector<unsigned char> joined = bytes.Joined();
        GltfBuilder::Write(path, joined.data(), joined.size());
        const tinygltf::Model out = ReadBack(path);
        const tinygltf::Primitive& p = out.meshes[0].primitives[0];
        ASSERT_EQ(out.accessors[p.attributes.at("POSITION")].count, 5u);
        const std::vector<float> got = FloatsOf(out, p.attributes.at("POSITION"), 3);
        // Vertex 2 and its copy, vertex 4, are one place.
        EXPECT_EQ(std::vector<float>(got.begin() + 12, got.end()),
                  std::vector<float>(got.begin() + 6, got.begin() + 9));
        ExpectBoundsOf(out, p.attributes.at("POSITION"));
        std::vector<Point3> want;
        // Walks the layout's corners, which already carry the host's winding, so the order agrees
        // with the importer's faces in the mirrored case too.
        for (size_t c = 0; c < layout.corners.size(); ++c) {
            const float* v = &positions[3 * layout.corners[c]];
            want.emplace_back(v[0], v[1], v[2]);
        }
        ExpectNear(CornerPositions(path), want, 1e-5f);
    }
}

// Documents whose POSITION data cannot take a vertex moved in the first primitive the scene
// draws, and why.
struct Unheld {
    // Serves as the input's file name and as the test's suffix, so it keeps to letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    GltfBuilder (*make)();
    // A piece of the message that must appear on standard error, so rewording the exporter's
    // message means changing it here as well.
    const char* why;
};

// Both nodes draw mesh 0, the second 3 units along x. Moving a vertex for one of them in the
// shared data would move it for the other.
GltfBuilder TwoInstances() {
    GltfBuilder b = QuadDocument();
    b.doc["nodes"].push_back({{"mesh", 0}, {"translation", {3, 0, 0}}});
    b.doc["scenes"][0]["nodes"] = {0, 1};
    return b;
}

// Replaces the position of vertex 1 through a sparse override, so its value isn't the one in the
// accessor's main data. That is also the vertex the test moves.
GltfBuilder SparsePositions() {
    GltfBuilder b = QuadDocument();
    const uint32_t at[1] = {1};
    const float value[3] = {1, 0.5f, 0};
    json& a = b.doc["accessors"][0];
    a["sparse"] = {{"count", 1},
                   {"indices", {{"bufferView", b.View(at, sizeof at)}, {"componentType", 5125}}},
                   {"values", {{"bufferView", b.View(value, sizeof value)}}}};
    return b;
}

// Adds a second primitive that draws one triangle from accessor 0, the positions the first one
// uses, so an edit to the accessor would reach both.
GltfBuilder SharedPositions() {
    GltfBuilder b = QuadDocument();
    b.Primitive(0, b.Indices({0, 2, 1}));
    return b;
}

// With a y scale of 0 every height lands on the same plane, so there is no inverse to take a moved
// vertex back into the node's space.
GltfBuilder Flattened() {
    GltfBuilder b = QuadDocument();
    b.doc["nodes"][0]["scale"] = {1, 0, 1};
    return b;
}

class GltfWriteBackUnheld : public GltfWriteBack, public testing::WithParamInterface<Unheld> {};

TEST_P(GltfWriteBackUnheld, IsWrittenAsANewDocumentAndSaidSo) {
    const Unheld& c = GetParam();
    ObjImportResult r = ImportModel(c.make().WriteGlb(folder.path, c.name));
    ASSERT_NE(r.node, nullptr) << r.error;
    Mesh& m = MeshOf(r.node);
    // Vertex 1 belongs to the first primitive drawn, the one whose data each of these documents
    // ties up in its own way.
    m.verts[1].z += 0.5f;
    Moved(r.node);
    const std::string path = Export(r.node, "moved.glb", 1);
    // One line, naming the file and what stands in the way.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.find(path + ": "), 0u) << errors;
    EXPECT_NE(errors.find(c.why), std::string::npos) << errors;
    EXPECT_NE(errors.find("written as a new document"), std::string::npos) << errors;
    const tinygltf::Model out = ReadBack(path);
    EXPECT_EQ(out.asset.generator, "Tavrin host");
    ASSERT_EQ(out.nodes.size(), 1u);
    // The placement is now part of the positions themselves, so a transform left on the node would
    // be applied twice.
    EXPECT_TRUE(out.nodes[0].translation.empty() && out.nodes[0].scale.empty());
    // A new document keeps the host's positions exactly.
    const std::vector<Point3> got = CornerPositions(path), want = CornerPositions(m);
    // No node transform has to be undone here, so the positions must come back bit for bit, unlike
    // those written into a placed document.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i].x == want[i].x && got[i].y == want[i].y && got[i].z == want[i].z)
            << "corner " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, GltfWriteBackUnheld,
    testing::Values(Unheld{"two_instances", &TwoInstances, "is drawn by 2 nodes"},
                    Unheld{"sparse", &SparsePositions, "sparse values"},
                    Unheld{"shared", &SharedPositions, "shares its POSITION accessor 0"},
                    Unheld{"flattened", &Flattened, "cannot be undone"}),
    [](const testing::TestParamInfo<Unheld>& info) { return std::string(info.param.name); });

TEST_F(GltfWriteBack, InstancesLeftWhereTheyWereGoBackAsTheDocument) {
    // Two instances of one mesh, neither moved: the document as it was, with no word.
    ObjImportResult r = ImportModel(TwoInstances().WriteGlb(folder.path, "two"));
    ASSERT_NE(r.node, nullptr) << r.error;
    const tinygltf::Model out = ReadBack(Export(r.node, "same.glb", 1));
    EXPECT_EQ(errors, "");
    // The exporter gives up a document for its instances only when a vertex has moved. Two nodes
    // here, and nothing on standard error, show that it kept this one.
    EXPECT_EQ(out.nodes.size(), 2u);
}

}  // namespace

namespace {

// A grid of side by side quads in glTF's ground plane, with one texture set from its places:
// large enough that a kept channel is found while the document's own bytes are written.
GltfBuilder Grid(uint32_t side) {
    // Makes (side + 1) * (side + 1) vertices in rows, all at height 0. `side` must be at least 1,
    // since the texture coordinates are divided by it.
    GltfBuilder b;
    std::vector<float> positions, uv;
    for (uint32_t y = 0; y <= side; ++y)
        for (uint32_t x = 0; x <= side; ++x) {
            positions.insert(positions.end(), {float(x), 0, -float(y)});
            uv.insert(uv.end(), {float(x) / float(side), float(y) / float(side)});
        }
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            // `a` is the quad's first corner and `c` the one diagonally across. With side 2 the
            // first quad has a = 0 and c = 0 + 2 + 2 = 4, giving triangles 0, 1, 4 and 0, 4, 3.
            const uint32_t a = y * (side + 1) + x, c = a + side + 2;
            indices.insert(indices.end(), {a, a + 1, c, a, c, c - 1});
        }
    const int position = b.Floats(positions, "VEC3", 3);
    b.Primitive(position, b.Indices(indices))["attributes"]["TEXCOORD_0"] = b.Floats(uv, "VEC2", 2);
    return b;
}

// What a grid's export finds only as the document's own bytes are already being written.
struct FoundLate {
    const char* name;
    bool split;  // a corner near the end takes a map vertex of its own, of another value
    bool moved;  // a vertex near the end has moved
};

class GltfWriteFoundLate : public GltfWriteBack, public testing::WithParamInterface<FoundLate> {};

// A binary glTF puts its JSON, with counts and bounds, ahead of the data, so a change met near the
// end affects what comes first in the file. The text export of the same node gives the values the
// binary one must match.
TEST_P(GltfWriteFoundLate, IsWrittenAsTextIsMadeWhole) {
    constexpr uint32_t kSide = 300;  // 180000 triangles
    ObjImportResult r = ImportModel(Grid(kSide).WriteGlb(folder.path, "grid"));
    ASSERT_NE(r.node, nullptr) << r.error;
    Mesh& m = MeshOf(r.node);
    const FoundLate& c = GetParam();
    // The old count is also the index of the map vertex about to be added.
    const int n = m.getNumMapVerts(1);
    if (c.split) {
        // The final TRUE keeps the existing map vertices. Without it the rest of the grid would
        // lose its texture coordinates.
        ASSERT_TRUE(m.setNumMapVerts(1, n + 1, TRUE));
        m.mapVerts(1)[n] = UVVert(0.25f, 0.75f, 0);
        // Only one corner, ten faces from the end, is redirected. Its position vertex still serves
        // other faces with the old value, so the writer must split that vertex.
        m.mapFaces(1)[m.numFaces - 10].t[1] = DWORD(n);
    }
    if (c.moved) {
        m.verts[m.numVerts - 5].z += 2.0f;
        Moved(r.node);
    }
    const tinygltf::Model glb = ReadBack(Export(r.node, "late.glb", 1));
    // Text is made whole before it is written: the document as it must be.
    const tinygltf::Model text = ReadBack(Export(r.node, "late.gltf", 1));
    EXPECT_EQ(errors, "");
    const tinygltf::Primitive& p = glb.meshes.at(0).primitives.at(0);
    const tinygltf::Primitive& q = text.meshes.at(0).primitives.at(0);
    // 301 * 301 = 90601 vertices, and one more when a corner was split. A moved vertex alone must
    // not add any.
    EXPECT_EQ(glb.accessors[p.attributes.at("TEXCOORD_0")].count,
              size_t(kSide + 1) * (kSide + 1) + (c.split ? 1 : 0));
    EXPECT_EQ(FloatsOf(glb, p.attributes.at("TEXCOORD_0"), 2),
              FloatsOf(text, q.attributes.at("TEXCOORD_0"), 2));
    const std::vector<float> placed = FloatsOf(glb, p.attributes.at("POSITION"), 3);
    EXPECT_EQ(placed, FloatsOf(text, q.attributes.at("POSITION"), 3));
    // The host's +Z up is glTF's +Y up.
    EXPECT_EQ(placed.at(3 * (size_t(m.numVerts) - 5) + 1), c.moved ? 2.0f : 0.0f);
    if (c.moved) ExpectBoundsOf(glb, p.attributes.at("POSITION"));
    EXPECT_EQ(IndicesOf(glb, p.indices), IndicesOf(text, q.indices));
}

// Covers the two changes apart and together, and a grid with neither, which shows that the large
// document also goes through when there is nothing to find.
INSTANTIATE_TEST_SUITE_P(Grids, GltfWriteFoundLate,
                         testing::Values(FoundLate{"a_vertex_split", true, false},
                                         FoundLate{"a_vertex_moved", false, true},
                                         FoundLate{"both", true, true},
                                         FoundLate{"neither", false, false}),
                         [](const testing::TestParamInfo<FoundLate>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
