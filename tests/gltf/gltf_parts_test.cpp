#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gltffile/gltf_document.h"
#include "gltffile/tiny_gltf_config.h"

// A written document's bytes as they are made: parts made a piece at a time, and a new
// document's output vertices found from the mesh's own arrays, read back by the glTF library
// alone.

namespace {

// Element i of a made part: its bytes count up from i times the element size.
void Counting(size_t first, size_t count, size_t elementSize, unsigned char* to) {
    for (size_t i = 0; i < count * elementSize; ++i)
        to[i] = static_cast<unsigned char>(first * elementSize + i);
}

struct PartsCase {
    const char* name;
    std::vector<size_t> sizes;  // bytes of each part: referred, made, referred, ...
    size_t elementSize;         // of the made ones
};

class GltfPartsWritten : public testing::TestWithParam<std::tuple<PartsCase, unsigned>> {};

TEST_P(GltfPartsWritten, InOrderAsOneBlock) {
    const PartsCase& c = std::get<0>(GetParam());
    const unsigned threads = std::get<1>(GetParam());
    GltfBytes bytes;
    std::vector<unsigned char> want;
    std::vector<std::vector<unsigned char>> referred;
    referred.reserve(c.sizes.size());
    for (size_t p = 0; p < c.sizes.size(); ++p) {
        const size_t size = c.sizes[p];  // a made part's, to whole elements
        if (p % 2 == 0) {
            referred.emplace_back(size);
            for (size_t i = 0; i < size; ++i)
                referred.back()[i] = static_cast<unsigned char>(p * 31 + i * 7);
            bytes.Refer(referred.back().data(), size);
            want.insert(want.end(), referred.back().begin(), referred.back().end());
            continue;
        }
        const size_t e = c.elementSize;
        bytes.Produce(size / e, e, [e](size_t first, size_t count, unsigned char* to) {
            Counting(first, count, e, to);
        });
        std::vector<unsigned char> made(size / e * e);
        Counting(0, size / e, e, made.data());
        want.insert(want.end(), made.begin(), made.end());
    }
    ASSERT_EQ(bytes.Size(), want.size());
    size_t pieces = 0, longest = 0;
    std::vector<unsigned char> got;
    ASSERT_TRUE(bytes.Write(
        [&](const unsigned char* data, size_t size) {
            ++pieces;
            longest = std::max(longest, size);
            got.insert(got.end(), data, data + size);
            return true;
        },
        threads));
    EXPECT_EQ(got, want);
    EXPECT_EQ(bytes.Joined(), want);
    // Split where any part starts, the two halves are the bytes before and after it.
    for (size_t p = 0, at = 0; p < c.sizes.size(); ++p) {
        GltfBytes head = bytes, rest;
        head.Split(at, rest);
        std::vector<unsigned char> joined = head.Joined();
        const std::vector<unsigned char> after = rest.Joined();
        EXPECT_EQ(joined.size(), at);
        joined.insert(joined.end(), after.begin(), after.end());
        EXPECT_TRUE(joined == want) << "split at part " << p;
        at += p % 2 ? c.sizes[p] / c.elementSize * c.elementSize : c.sizes[p];
    }
    // Made bytes never gather into more than one piece's room.
    size_t longestReferred = 0;
    for (size_t p = 0; p < c.sizes.size(); p += 2)
        longestReferred = std::max(longestReferred, c.sizes[p]);
    EXPECT_LE(longest, std::max(GltfBytes::kPieceBytes, longestReferred));
}

constexpr size_t kPiece = GltfBytes::kPieceBytes;

INSTANTIATE_TEST_SUITE_P(
    Parts, GltfPartsWritten,
    testing::Combine(
        testing::Values(PartsCase{"small", {3, 12, 1, 8}, 4},
                        PartsCase{"made_past_a_piece", {20, 3 * kPiece + 36, 2}, 12},
                        PartsCase{"elements_that_do_not_fill_a_piece", {1, kPiece + 28}, 28},
                        PartsCase{"long_referred_between_made", {0, 4000, kPiece * 2 + 1, 4000}, 8},
                        PartsCase{"many_small", {1, 8, 2, 8, 3, 8, 5, 8, 7, 8}, 8},
                        PartsCase{"many_pieces", {5, 40 * kPiece, 3, 8 * kPiece + 4}, 4}),
        testing::Values(1u, 4u)),
    [](const testing::TestParamInfo<std::tuple<PartsCase, unsigned>>& info) {
        return std::string(std::get<0>(info.param).name) + "_on_" +
               std::to_string(std::get<1>(info.param));
    });

class GltfPartsFailing : public testing::TestWithParam<unsigned> {};

TEST_P(GltfPartsFailing, AFailedWriteStopsThere) {
    GltfBytes bytes;
    const std::vector<unsigned char> block(kPiece * 2, 1);
    bytes.Produce(kPiece * 8, 4,
                  [&](size_t, size_t count, unsigned char* to) { std::memset(to, 2, count * 4); });
    bytes.Refer(block.data(), block.size());
    size_t calls = 0;
    EXPECT_FALSE(
        bytes.Write([&](const unsigned char*, size_t) { return ++calls < 2; }, GetParam()));
    EXPECT_EQ(calls, 2u);
}

TEST_P(GltfPartsFailing, AFillThatThrowsEndsTheWrite) {
    GltfBytes bytes;
    bytes.Produce(kPiece * 8, 4, [](size_t first, size_t, unsigned char*) {
        if (first >= kPiece) throw std::bad_alloc();
    });
    size_t calls = 0;
    EXPECT_THROW(bytes.Write([&](const unsigned char*, size_t) { return ++calls > 0; }, GetParam()),
                 std::bad_alloc);
    EXPECT_LE(calls, 4u) << "nothing is written after the piece that failed";
}

TEST(GltfPartsSplit, OnlyWhereAPartStarts) {
    GltfBytes bytes, rest;
    const std::vector<unsigned char> block(8, 1);
    bytes.Refer(block.data(), block.size());
    bytes.Refer(block.data(), block.size());
    EXPECT_THROW(bytes.Split(4, rest), std::logic_error);
    EXPECT_EQ(bytes.Size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Threads, GltfPartsFailing, testing::Values(1u, 4u));

// A new document's mesh: faces of host vertices with a material each, and channels of map
// vertices of their own.
struct TestFace {
    uint32_t v[3];
    uint32_t material;
};

// The mesh of positions and faces, as the host hands them.
GltfMeshOut MeshOf(const std::vector<float>& positions, const std::vector<TestFace>& faces) {
    GltfMeshOut mesh;
    mesh.vertices = positions.size() / 3;
    mesh.faces = faces.size();
    mesh.positions = positions.data();
    mesh.faceData = faces.data();
    mesh.faceStride = sizeof(TestFace);
    mesh.materialAt = offsetof(TestFace, material);
    return mesh;
}

// Two triangles of material 0 in each square of a grid of side by side squares.
std::vector<TestFace> GridFaces(uint32_t side) {
    std::vector<TestFace> faces;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t a = y * (side + 1) + x, b = a + 1, d = a + side + 1, e = d + 1;
            faces.push_back({{a, b, e}, 0});
            faces.push_back({{a, e, d}, 0});
        }
    return faces;
}
struct MeshCase {
    const char* name;
    std::vector<TestFace> faces;
    std::vector<std::vector<uint32_t>> maps;  // per channel present: map vertex of each corner
};

constexpr int kVertices = 6;

// Vertex i's place, and map vertex j of channel c's u v w: all different.
float Place(uint32_t i, int axis) {
    return float(i) + 0.25f * float(axis + 1);
}
float MapValue(int c, uint32_t j, int axis) {
    return float(c) + 0.125f * float(j) + 0.03125f * float(axis);
}

class GltfNewDocument : public testing::TestWithParam<MeshCase> {};

TEST_P(GltfNewDocument, EachRunHasAVertexForEachPairItsCornersName) {
    const MeshCase& c = GetParam();
    std::vector<float> positions(3 * kVertices);
    for (uint32_t i = 0; i < kVertices; ++i)
        for (int a = 0; a < 3; ++a) positions[3 * i + a] = Place(i, a);
    const int channels[] = {1, 0, 3};  // the first texture set, vertex colour, the third
    std::vector<std::vector<float>> values(c.maps.size());
    GltfMeshOut mesh = MeshOf(positions, c.faces);
    for (size_t m = 0; m < c.maps.size(); ++m) {
        for (uint32_t j = 0; j < 16; ++j)
            for (int a = 0; a < 3; ++a) values[m].push_back(MapValue(channels[m], j, a));
        mesh.channels[channels[m]] = {values[m].data(), c.maps[m].data()};
    }
    GltfBytes bytes;
    std::string why;
    ASSERT_TRUE(WriteGltfMesh(mesh, true, bytes, why)) << why;
    const std::vector<unsigned char> glb = bytes.Joined();
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    ASSERT_TRUE(loader.LoadBinaryFromMemory(&model, &err, &warn, glb.data(),
                                            static_cast<unsigned>(glb.size()), ""))
        << err;
    auto floats = [&](int accessor, int n) {
        const tinygltf::Accessor& a = model.accessors[accessor];
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        std::vector<float> out(a.count * n);
        std::memcpy(out.data(), model.buffers[0].data.data() + v.byteOffset + a.byteOffset,
                    out.size() * 4);
        return out;
    };
    // The runs of one material, in order.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t f = 0; f < c.faces.size(); ++f)
        if (runs.empty() || c.faces[f].material != c.faces[runs.back().first].material)
            runs.push_back({f, f + 1});
        else
            runs.back().second = f + 1;
    const std::vector<tinygltf::Primitive>& prims = model.meshes.at(0).primitives;
    ASSERT_EQ(prims.size(), runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r));
        const tinygltf::Primitive& p = prims[r];
        EXPECT_EQ(p.material, int(c.faces[runs[r].first].material));
        const tinygltf::Accessor& ia = model.accessors[p.indices];
        const tinygltf::BufferView& iv = model.bufferViews[ia.bufferView];
        std::vector<uint32_t> indices(ia.count);
        std::memcpy(indices.data(), model.buffers[0].data.data() + iv.byteOffset, ia.count * 4);
        ASSERT_EQ(indices.size(), 3 * (runs[r].second - runs[r].first));
        // One output vertex per different pair, numbered as the corners first name them.
        std::map<std::vector<uint32_t>, uint32_t> pairs;
        const std::vector<float> place = floats(p.attributes.at("POSITION"), 3);
        for (size_t i = 0; i < indices.size(); ++i) {
            const size_t f = runs[r].first + i / 3;
            std::vector<uint32_t> key = {c.faces[f].v[i % 3]};
            for (const auto& map : c.maps) key.push_back(map[3 * f + i % 3]);
            const auto known = pairs.emplace(key, uint32_t(pairs.size()));
            ASSERT_EQ(indices[i], known.first->second) << "corner " << i;
            const uint32_t v = key[0];
            EXPECT_EQ(place[3 * indices[i]], Place(v, 0));
            EXPECT_EQ(place[3 * indices[i] + 1], Place(v, 2));
            EXPECT_EQ(place[3 * indices[i] + 2], -Place(v, 1));
            for (size_t m = 0; m < c.maps.size(); ++m) {
                const int ch = channels[m];
                const std::string name = ch == 0 ? "COLOR_0" : "TEXCOORD_" + std::to_string(ch - 1);
                const int n = ch == 0 ? 3 : 2;
                const std::vector<float> got = floats(p.attributes.at(name), n);
                const uint32_t j = key[1 + m];
                EXPECT_EQ(got[n * indices[i]], MapValue(ch, j, 0));
                EXPECT_EQ(got[n * indices[i] + 1],
                          ch == 0 ? MapValue(ch, j, 1) : 1.0f - MapValue(ch, j, 1));
            }
        }
        EXPECT_EQ(model.accessors[p.attributes.at("POSITION")].count, pairs.size());
    }
}

// Two quads over six vertices: 0 1 4 3 and 1 2 5 4.
const std::vector<TestFace> kQuads = {
    {{0, 1, 4}, 0}, {{0, 4, 3}, 0}, {{1, 2, 5}, 0}, {{1, 5, 4}, 0}};
std::vector<TestFace> WithMaterials(std::vector<TestFace> faces, std::vector<uint32_t> ids) {
    for (size_t f = 0; f < faces.size(); ++f) faces[f].material = ids[f];
    return faces;
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, GltfNewDocument,
    testing::Values(
        MeshCase{"no_channel", kQuads, {}},
        MeshCase{"one_map_vertex_each", kQuads, {{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}}},
        // Vertex 1 and 4 take three map vertices each, at corners far apart.
        MeshCase{"a_vertex_split_three_ways", kQuads, {{0, 1, 4, 0, 4, 3, 6, 2, 5, 7, 5, 8}}},
        MeshCase{"runs_that_share_vertices_split_in_the_last",
                 WithMaterials(kQuads, {2, 0, 0, 2}),
                 {{0, 1, 4, 0, 9, 3, 1, 2, 5, 10, 5, 11}}},
        MeshCase{"runs_each_one_face",
                 WithMaterials(kQuads, {1, 0, 1, 0}),
                 {{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}}},
        // The second channel alone splits vertex 4.
        MeshCase{"two_channels",
                 kQuads,
                 {{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}, {0, 1, 4, 0, 12, 3, 1, 2, 5, 1, 5, 13}}},
        MeshCase{"three_channels_and_runs",
                 WithMaterials(kQuads, {0, 0, 1, 1}),
                 {{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4},
                  {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4},
                  {0, 1, 4, 0, 4, 3, 14, 2, 5, 15, 5, 4}}}),
    [](const testing::TestParamInfo<MeshCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A grid of quads large enough to share out, its map vertices one per vertex but where a case
// gives a vertex a second one, its faces' materials in runs of a case's length.
struct GridCase {
    const char* name;
    size_t split;  // the face whose first corner takes a map vertex of its own, or none
    size_t run;    // faces of one material before the next
    // Coordinates set to a number of the case's: first vertex, vertices, coordinate, number.
    std::vector<std::tuple<uint32_t, uint32_t, int, float>> placed = {};
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

class GltfNewDocumentOnThreads : public testing::TestWithParam<GridCase> {};

TEST_P(GltfNewDocumentOnThreads, IsTheDocumentOfOneThread) {
    const GridCase& c = GetParam();
    constexpr uint32_t kSide = 200;  // 80000 triangles
    std::vector<float> positions;
    for (uint32_t y = 0; y <= kSide; ++y)
        for (uint32_t x = 0; x <= kSide; ++x)
            positions.insert(positions.end(), {float(x), float(y), float((x * 7 + y * 3) % 11)});
    for (const auto& [first, count, coordinate, number] : c.placed)
        for (uint32_t v = first; v < first + count; ++v)
            positions[3 * size_t(v) + coordinate] = number;
    std::vector<TestFace> faces = GridFaces(kSide);
    std::vector<uint32_t> map;
    for (size_t f = 0; f < faces.size(); ++f) {
        faces[f].material = uint32_t(f / c.run % 3);
        for (int k = 0; k < 3; ++k) map.push_back(faces[f].v[k]);
    }
    const uint32_t extra = uint32_t(positions.size() / 3);
    if (c.split < faces.size()) map[3 * c.split] = extra;
    std::vector<float> values;
    for (uint32_t j = 0; j <= extra; ++j) values.insert(values.end(), {0.5f * j, 0.25f * j, 0});
    GltfMeshOut mesh = MeshOf(positions, faces);
    mesh.channels[1] = {values.data(), map.data()};
    std::string why;
    GltfBytes one, many;
    ASSERT_TRUE(WriteGltfMesh(mesh, true, one, why)) << why;
    mesh.threads = 4;
    ASSERT_TRUE(WriteGltfMesh(mesh, true, many, why)) << why;
    // Written on four threads too, as the host writes a file: its parts are made side by side.
    const std::vector<unsigned char> a = one.Joined();
    std::vector<unsigned char> b;
    ASSERT_TRUE(many.Write(
        [&b](const unsigned char* data, size_t size) {
            b.insert(b.end(), data, data + size);
            return true;
        },
        4));
    EXPECT_TRUE(a == b) << a.size() << " bytes on one thread, " << b.size() << " on four";
    // Text, whose base64 is made on one thread, from output vertices found on four.
    GltfBytes text;
    ASSERT_TRUE(WriteGltfMesh(mesh, false, text, why)) << why;
    mesh.threads = 1;
    GltfBytes textOfOne;
    ASSERT_TRUE(WriteGltfMesh(mesh, false, textOfOne, why)) << why;
    EXPECT_TRUE(text.Joined() == textOfOne.Joined());
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GltfNewDocumentOnThreads,
    testing::Values(
        GridCase{"one_run", SIZE_MAX, SIZE_MAX}, GridCase{"a_split_near_the_end", 79000, SIZE_MAX},
        GridCase{"a_split_at_the_start", 1, SIZE_MAX},
        GridCase{"runs_of_many_faces", SIZE_MAX, 70000},
        // The first run is shared out though a face after it splits a vertex.
        GridCase{"a_split_in_the_next_run", 75000, 70000},
        GridCase{"runs_of_a_few_faces", SIZE_MAX, 300},
        // The bounds as one pass in order finds them.
        GridCase{"zeros_of_either_sign",
                 SIZE_MAX,
                 SIZE_MAX,
                 {{20000, 1, 0, -0.0f}, {30000, 1, 2, -0.0f}}},
        GridCase{"not_a_number_first", SIZE_MAX, SIZE_MAX, {{0, 1, 1, kNaN}, {30000, 1, 1, -5.0f}}},
        // Row 41 is made first by the second share of faces.
        GridCase{"not_a_number_further_on",
                 SIZE_MAX,
                 SIZE_MAX,
                 {{41 * 201, 201, 0, kNaN},
                  {50 * 201 + 5, 1, 0, -3.0f},
                  {41 * 201, 201, 2, kNaN},
                  {50 * 201 + 5, 1, 2, 40.0f}}}),
    [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A grid of 300 by 300 quads (90601 vertices, 180000 triangles), large enough to share out,
// written as a new document and read back as the host reads it.
void ReadGrid(GltfDocument& document, GltfTriangles& layout) {
    constexpr uint32_t kSide = 300;
    std::vector<float> positions;
    for (uint32_t y = 0; y <= kSide; ++y)
        for (uint32_t x = 0; x <= kSide; ++x)
            positions.insert(positions.end(), {0.5f * x, 0.25f * y, float((x + y) % 5)});
    std::vector<TestFace> faces = GridFaces(kSide);
    GltfMeshOut mesh = MeshOf(positions, faces);
    GltfBytes bytes;
    std::string why;
    ASSERT_TRUE(WriteGltfMesh(mesh, true, bytes, why)) << why;
    const std::vector<unsigned char> glb = bytes.Joined();
    ASSERT_TRUE(document.Parse(glb.data(), glb.size(), nullptr, why)) << why;
    ASSERT_TRUE(document.Triangles(layout, why)) << why;
}

class GltfCompareOnThreads : public testing::TestWithParam<unsigned> {};

TEST_P(GltfCompareOnThreads, FindsAVertexMovedAnywhere) {
    GltfDocument document;
    GltfTriangles layout;
    ASSERT_NO_FATAL_FAILURE(ReadGrid(document, layout));
    std::string why;
    std::vector<float> placed = layout.positions;
    ASSERT_EQ(placed.size(), size_t(301 * 301 * 3));
    EXPECT_EQ(document.ComparePositions(layout, placed.data(), why, GetParam()),
              GltfPositions::Same);
    for (const size_t vertex : {size_t(0), placed.size() / 6, placed.size() / 3 - 1}) {
        SCOPED_TRACE("vertex " + std::to_string(vertex));
        std::vector<float> moved = placed;
        moved[3 * vertex + 2] += 1.0f;
        EXPECT_EQ(document.ComparePositions(layout, moved.data(), why, GetParam()),
                  GltfPositions::Held)
            << why;
        // Its x the other way: for vertex 0, whose x is 0, a zero of the other sign, which is
        // another place bit for bit.
        moved = placed;
        moved[3 * vertex] = -moved[3 * vertex];
        EXPECT_EQ(document.ComparePositions(layout, moved.data(), why, GetParam()),
                  GltfPositions::Held);
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, GltfCompareOnThreads, testing::Values(1u, 4u));

}  // namespace

namespace {

// A kept document's channel on threads is the one of one thread: map vertices one per vertex,
// but where a case gives a corner one of its own, of the same value or another.
struct KeptCase {
    const char* name;
    size_t corner;  // the corner with a map vertex of its own, or none
    float shift;    // what its value differs by
};

class GltfKeptOnThreads : public testing::TestWithParam<KeptCase> {};

TEST_P(GltfKeptOnThreads, IsTheDocumentOfOneThread) {
    GltfDocument document;
    GltfTriangles layout;
    ASSERT_NO_FATAL_FAILURE(ReadGrid(document, layout));
    std::string why;
    // The channel's map vertex of each corner is its vertex, u v from its place.
    const size_t vertices = layout.Vertices();
    std::vector<float> values;
    for (size_t v = 0; v < vertices; ++v)
        values.insert(values.end(), {layout.positions[3 * v], layout.positions[3 * v + 1], 0});
    std::vector<uint32_t> map(layout.corners.begin(), layout.corners.end());
    const KeptCase& c = GetParam();
    if (c.corner < map.size()) {
        const uint32_t v = map[c.corner];
        values.insert(values.end(), {values[3 * v] + c.shift, values[3 * v + 1], 0});
        map[c.corner] = uint32_t(vertices);
    }
    GltfBytes one, many;
    ASSERT_TRUE(document.WriteWithChannel(layout, 2, values.data(), map.data(), true, nullptr, one,
                                          why, nullptr, 1))
        << why;
    ASSERT_TRUE(document.WriteWithChannel(layout, 2, values.data(), map.data(), true, nullptr, many,
                                          why, nullptr, 4))
        << why;
    const std::vector<unsigned char> a = one.Joined(), b = many.Joined();
    EXPECT_TRUE(a == b) << a.size() << " bytes on one thread, " << b.size() << " on four";
    // With the search left for later, the bytes before it are made before it, and with the
    // rest after it they are the same; where a vertex needs a second value it says so.
    GltfBytes early, rest;
    GltfChannelSearch later;
    ASSERT_TRUE(document.WriteWithChannel(layout, 2, values.data(), map.data(), true, nullptr,
                                          early, why, nullptr, 4, &later))
        << why;
    ASSERT_TRUE(later.Pending());
    early.Split(later.Ready(), rest);
    std::vector<unsigned char> got = early.Joined();
    const bool split = c.shift != 0;
    EXPECT_EQ(later.Finish(), !split);
    if (!split) {
        const std::vector<unsigned char> after = rest.Joined();
        got.insert(got.end(), after.begin(), after.end());
        EXPECT_TRUE(got == a) << got.size() << " bytes with the search left for later";
    }
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    ASSERT_TRUE(loader.LoadBinaryFromMemory(&model, &err, &warn, a.data(),
                                            static_cast<unsigned>(a.size()), ""))
        << err;
    const tinygltf::Primitive& p = model.meshes.at(0).primitives.at(0);
    EXPECT_EQ(model.accessors[p.attributes.at("TEXCOORD_1")].count,
              vertices + (c.shift != 0 ? 1 : 0))
        << "a vertex is split only where its value differs";
}

INSTANTIATE_TEST_SUITE_P(
    Corners, GltfKeptOnThreads,
    testing::Values(KeptCase{"one_map_vertex_each", SIZE_MAX, 0},
                    KeptCase{"another_map_vertex_of_the_same_value", 500000, 0},
                    KeptCase{"a_split_near_the_end", 530000, 0.5f},
                    KeptCase{"a_split_at_the_start", 4, 0.5f}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

}  // namespace
