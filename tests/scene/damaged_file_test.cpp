#include <functional>

#include "tests/scene/scene_support.h"

namespace scene_test {
namespace {

using scenefile::ChunkReader;
using scenefile::ChunkSpan;
using Bytes = std::vector<uint8_t>;

// A saved scene with a map of where its objects lie.
struct SavedFile {
    Bytes bytes;
    scenefile::SceneStructure s;

    int Node(const char* name) const {
        for (size_t i = 0; i < s.objects.size(); ++i)
            if (s.objects[i].isNode && s.objects[i].node.name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no node " << name;
        return 0;
    }
    int Ref(int object, int which) const { return s.objects[object].refs[which]; }
    // The offset of reference `which` of an object.
    size_t RefAt(int object, int which) const {
        return s.objects[object].refsChunk.begin + 4 + 4 * static_cast<size_t>(which);
    }
    // The first chunk of that id inside an object's data, depth first.
    ChunkSpan Find(int object, uint16_t id) const {
        std::vector<ChunkSpan> pending{s.objects[object].data};
        while (!pending.empty()) {
            ChunkReader r(bytes.data(), bytes.size(), pending.back());
            pending.pop_back();
            if (!r.IsContainer()) continue;
            while (r.Open() == ChunkReader::Next::Chunk) {
                if (r.Id() == id) return r.Span();
                pending.push_back(r.Span());
                r.Close();
            }
        }
        ADD_FAILURE() << "no chunk " << id;
        return ChunkSpan();
    }
};

void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Every offset at which a chunk begins or ends, the file's end aside.
void Boundaries(const Bytes& file, const ChunkSpan& within, std::vector<size_t>& out) {
    ChunkReader r = within.end ? ChunkReader(file.data(), file.size(), within)
                               : ChunkReader(file.data(), file.size());
    while (r.Open() == ChunkReader::Next::Chunk) {
        out.push_back(r.Span().header);
        out.push_back(r.Span().begin);
        if (r.IsContainer() && r.Length() > 0) Boundaries(file, r.Span(), out);
        out.push_back(r.Span().end);
        r.Close();
    }
}

// Every chunk that holds `inner`, outermost first.
void ChunksAround(const Bytes& file, const ChunkSpan& within, const ChunkSpan& inner,
                  std::vector<ChunkSpan>& out) {
    ChunkReader r = within.end ? ChunkReader(file.data(), file.size(), within)
                               : ChunkReader(file.data(), file.size());
    while (r.Open() == ChunkReader::Next::Chunk) {
        const ChunkSpan s = r.Span();
        if (s.header < inner.header && inner.end <= s.end) {
            out.push_back(s);
            ChunksAround(file, s, inner, out);
        }
        r.Close();
    }
}

// The file with `copies` more copies of a chunk right after it, and every chunk that holds it
// made longer to hold them.
void AddCopies(Bytes& file, const ChunkSpan& chunk, int copies) {
    const Bytes one(file.begin() + static_cast<std::ptrdiff_t>(chunk.header),
                    file.begin() + static_cast<std::ptrdiff_t>(chunk.end));
    std::vector<ChunkSpan> around;
    ChunksAround(file, ChunkSpan(), chunk, around);
    const uint32_t added = static_cast<uint32_t>(one.size()) * static_cast<uint32_t>(copies);
    for (const ChunkSpan& s : around)
        PutU32(file, s.header + 2, scenefile::GetU32(&file[s.header + 2]) + added);
    for (int i = 0; i < copies; ++i)
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(chunk.end), one.begin(), one.end());
}

class DamagedSceneFile : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        saved.bytes = Save(Path("good.tvscene"));
        scenefile::ReadError error;
        ASSERT_TRUE(
            scenefile::ReadSceneStructure(saved.bytes.data(), saved.bytes.size(), saved.s, error))
            << scenefile::FormatReadError(error);
        // The scene in memory from now on is the one loaded, so that every load below meets
        // the same host heap as a load that succeeded.
        ASSERT_TRUE(Load(Path("good.tvscene")));
        before = DumpScene();
    }

    // Loads the bytes as a file: it must be refused, and the scene and the host heap must be as
    // they were. Returns the reason.
    std::string Refusal(const Bytes& bytes, const char* name = "damaged.tvscene") {
        WriteBytes(Path(name), bytes);
        std::string message;
        const size_t blocks = HostHeapLiveBlocks();
        {
            SceneFileReport report;
            EXPECT_FALSE(LoadScene(Path(name).c_str(), report)) << name;
            message = report.error.data();
        }
        EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "what the load made is freed: " << message;
        EXPECT_EQ(DumpScene(), before) << message;
        EXPECT_EQ(message.find(Path(name)), 0u) << "names the file: " << message;
        return message;
    }

    SavedFile saved;
    std::string before;
};

TEST_F(DamagedSceneFile, IsRefusedWhenCutAtAnyChunkBoundary) {
    std::vector<size_t> cuts;
    Boundaries(saved.bytes, ChunkSpan(), cuts);
    ASSERT_GT(cuts.size(), 100u);
    int tried = 0;
    for (size_t cut : cuts) {
        if (cut >= saved.bytes.size()) continue;
        const std::string message = Refusal(Bytes(saved.bytes.begin(), saved.bytes.begin() + cut));
        EXPECT_NE(message.find("offset"), std::string::npos) << "cut at " << cut << ": " << message;
        ++tried;
    }
    EXPECT_GT(tried, 100);
}

TEST_F(DamagedSceneFile, IsRefusedWithTheChunkTheOffsetAndTheReason) {
    const SavedFile& f = saved;
    const int frameNode = f.Node("frame"), frame = f.Ref(frameNode, 0),
              frameBlock = f.Ref(frame, 0);
    const int model = f.Node("model"), mod = f.Ref(model, 1), modBlock = f.Ref(mod, 0);
    const int copy = f.Node("copy");
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::string says;
    };
    const ChunkSpan table = [&] {
        ChunkReader r(f.bytes.data(), f.bytes.size());
        while (r.Open() == ChunkReader::Next::Chunk && r.Id() != scenefile::kObjectTable) r.Close();
        return r.Span();
    }();
    const ChunkSpan name = f.Find(frameNode, scenefile::kNodeName);
    const ChunkSpan verts = f.Find(f.Ref(model, 0), scenefile::kMeshVerts);
    const ChunkSpan faces = f.Find(f.Ref(model, 0), scenefile::kMeshFaces);
    const ChunkSpan mesh = f.Find(f.Ref(model, 0), scenefile::kMesh);
    const ChunkSpan frameValues = f.Find(frameBlock, scenefile::kBlockParams);
    const ChunkSpan modValues = f.Find(modBlock, scenefile::kBlockParams);
    const ChunkSpan children = f.Find(frameNode, scenefile::kNodeChildren);
    const ChunkSpan children2 = f.Find(f.Node("frame2"), scenefile::kNodeChildren);
    const ChunkSpan display = f.Find(frameNode, scenefile::kNodeDisplay);
    const ChunkSpan polyFaces = f.Find(f.Ref(f.Node("polymodel"), 0), scenefile::kPolyFaces);
    const ChunkSpan poly = f.Find(f.Ref(f.Node("polymodel"), 0), scenefile::kPolyMesh);
    const ChunkSpan patches = f.Find(f.Ref(f.Node("patch"), 0), scenefile::kPatchPatches);
    const ChunkSpan tm = f.Find(frameNode, scenefile::kNodeTM);
    const ChunkSpan offset = f.Find(frameNode, scenefile::kNodeOffset);
    const ChunkSpan polyVerts = f.Find(f.Ref(f.Node("polymodel"), 0), scenefile::kPolyVerts);
    const ChunkSpan mapVerts = f.Find(f.Ref(model, 0), scenefile::kMeshMapVerts);
    const ChunkSpan knots = f.Find(f.Ref(f.Node("line"), 0), scenefile::kSplineKnots);
    const ChunkSpan patchVerts = f.Find(f.Ref(f.Node("patch"), 0), scenefile::kPatchVerts);
    const ChunkSpan plane = f.Find(f.Ref(f.Node("plane"), 0), scenefile::kPlaneParams);
    const ChunkSpan polyMap = f.Find(f.Ref(f.Node("polymodel"), 0), scenefile::kPolyMap);
    constexpr uint32_t kNaN = 0x7FC00000u, kInfinity = 0x7F800000u, kMinusInfinity = 0xFF800000u;
    const std::string at = " at offset ";
    const Case cases[] = {
        {"a length past the end of the file",
         [&](Bytes& b) { PutU32(b, table.header + 2, 0x7FFFFFF0u | scenefile::kContainerBit); },
         "chunk 0x0010 (object table)" + at + std::to_string(table.header) +
             ": the chunk is 2147483632 bytes long"},
        {"a length past the end of its parent", [&](Bytes& b) { PutU32(b, name.header + 2, 1000); },
         "chunk 0x0100 (node name)" + at + std::to_string(name.header) +
             ": the chunk is 1000 bytes long but only"},
        {"a huge count of references",
         [&](Bytes& b) { PutU32(b, f.s.objects[model].refsChunk.begin, 0x40000000); },
         "chunk 0x0013 (object references)" + at +
             std::to_string(f.s.objects[model].refsChunk.begin) +
             ": a count of 1073741824 needs 4294967296 bytes but the chunk holds 8 after it"},
        {"a huge count of mesh vertices", [&](Bytes& b) { PutU32(b, verts.begin, 0x7FFFFFF0); },
         "chunk 0x1001 (mesh vertices)" + at + std::to_string(verts.begin + 4) +
             ": 2147483632 vertices need 25769803584 bytes, but 144 follow the count"},
        {"a huge count of values", [&](Bytes& b) { PutU32(b, frameValues.begin, 1000000); },
         "chunk 0x0201 (parameter block values)" + at + std::to_string(frameValues.begin) +
             ": 1000000 values need at least 16000000 bytes"},
        {"a huge count of keys",
         [&](Bytes& b) { PutU32(b, frameValues.begin + 4 + 12, 0x10000000); },
         "parameter 0 has 268435456 keys, which need 2147483648 bytes"},
        {"a reference to a missing object", [&](Bytes& b) { PutU32(b, f.RefAt(frame, 1), 999); },
         "chunk 0x0013 (object references)" + at + std::to_string(f.RefAt(frame, 1)) + ": object " +
             std::to_string(frame) +
             " (class (0x388676bb, 0x7752389b) of superclass "
             "0x50): reference 1 names object 999, but the file holds " +
             std::to_string(f.s.objects.size()) + " objects"},
        {"a loop of references",
         [&](Bytes& b) { PutU32(b, f.RefAt(frame, 1), static_cast<uint32_t>(frameNode)); },
         "reference 1 names object " + std::to_string(frameNode) +
             " (node \"frame\"), which refers back to it: a loop of references"},
        {"a loop of parents",
         [&](Bytes& b) {
             PutU32(b, children.begin + 4, static_cast<uint32_t>(f.Node("frame2")));
             PutU32(b, children2.begin + 4, static_cast<uint32_t>(frameNode));
         },
         "is among its own ancestors: a loop of parents"},
        {"a child that is no node",
         [&](Bytes& b) { PutU32(b, children.begin + 4, static_cast<uint32_t>(frame)); },
         "node \"frame\") has the child " + std::to_string(frame) +
             ", which is no node of the file"},
        {"a node whose object is a modifier",
         [&](Bytes& b) { PutU32(b, f.RefAt(model, 0), static_cast<uint32_t>(mod)); },
         "but a node's first reference is its object"},
        {"a frame whose parameter block is a node",
         [&](Bytes& b) {
             PutU32(b, f.RefAt(frame, 0), static_cast<uint32_t>(copy));
             PutU32(b, f.RefAt(frame, 1), static_cast<uint32_t>(frameBlock));
         },
         "reference 0 names object " + std::to_string(copy) +
             ", but its class keeps parameter block 0 there"},
        {"a frame that picks a mesh, not a node",
         [&](Bytes& b) { PutU32(b, f.RefAt(frame, 1), static_cast<uint32_t>(f.Ref(copy, 0))); },
         "but its parameter pb_uvwmesh keeps a node there"},
        {"a face that names no vertex", [&](Bytes& b) { PutU32(b, faces.begin + 4, 5000); },
         "chunk 0x1000 (mesh)" + at + std::to_string(mesh.end) +
             ": face 0 names vertex 5000, but there are 12"},
        {"a polygon corner that names no vertex",
         [&](Bytes& b) { PutU32(b, polyFaces.begin + 4 + 16, 999); },
         "chunk 0x1100 (polygon mesh)" + at + std::to_string(poly.end) +
             ": face 0 names vertex 999, but there are 6"},
        {"a polygon of a huge degree", [&](Bytes& b) { PutU32(b, polyFaces.begin + 4, 1000000); },
         "chunk 0x1102 (polygon mesh faces)" + at + std::to_string(polyFaces.begin + 4 + 16) +
             ": face 0 has the degree 1000000, but only"},
        {"a patch of no known type", [&](Bytes& b) { PutU32(b, patches.begin + 4, 7); },
         ": patch 0 has the type 7, neither 3 nor 4"},
        {"keys out of time order", [&](Bytes& b) { PutU32(b, frameValues.begin + 4 + 16 + 8, 0); },
         "parameter 0 key 1 at time 0 does not come after the key before it"},
        {"a channel outside its range",
         [&](Bytes& b) { PutU32(b, modValues.begin + 4 + 16 + 8, 500); },
         "parameter uvw_channel (id 1) has a value outside its range"},
        {"node state bits this host does not know",
         [&](Bytes& b) { PutU32(b, display.begin + 4, 0x100); },
         "the node state has bits this host does not know"},
        {"a newer format", [&](Bytes& b) { PutU32(b, 6 + 8, 2); },
         "chunk 0x0001 (scene header)" + at + "14: format version 2 is not one this host reads"},
        {"a NaN vertex", [&](Bytes& b) { PutU32(b, verts.begin + 4 + 4, kNaN); },
         "chunk 0x1001 (mesh vertices)" + at + std::to_string(verts.end) +
             ": vertex 0 is (0, nan, 0), which is not finite, in the object of node \"model\""},
        {"an infinite polygon vertex", [&](Bytes& b) { PutU32(b, polyVerts.begin + 4, kInfinity); },
         "chunk 0x1101 (polygon mesh vertices)" + at + std::to_string(polyVerts.end) +
             ": vertex 0 is (inf, "},
        {"a NaN map vertex", [&](Bytes& b) { PutU32(b, mapVerts.begin + 4 + 12, kNaN); },
         "chunk 0x1005 (mesh map vertices)" + at + std::to_string(mapVerts.end) +
             ": map vertex 1 is (nan, "},
        {"a NaN patch vertex", [&](Bytes& b) { PutU32(b, patchVerts.begin + 4 + 8, kNaN); },
         ": vertex 0 is (0, 0, nan), which is not finite, in the object of node \"patch\""},
        {"an infinite knot", [&](Bytes& b) { PutU32(b, knots.begin + 4 + 12, kMinusInfinity); },
         ": knot 1 is (-inf, 2, 3), which is not finite, in the object of node \"line\""},
        {"a NaN plane size", [&](Bytes& b) { PutU32(b, plane.begin, kNaN); },
         "the plane's sizes are not finite numbers, in the object of node \"plane\""},
        {"a NaN in a node transform", [&](Bytes& b) { PutU32(b, tm.begin + 36, kNaN); },
         "chunk 0x0101 (node transform)" + at + std::to_string(tm.begin + 36) +
             ": the transform of node \"frame\" holds nan (number 9), which is not finite"},
        {"an infinite offset scale", [&](Bytes& b) { PutU32(b, offset.begin + 48, kInfinity); },
         "the offset scale of node \"frame\" holds inf (number 0), which is not finite"},
        {"a NaN parameter value", [&](Bytes& b) { PutU32(b, frameValues.begin + 4 + 8, kNaN); },
         " has a value that is not a finite number"},
        {"a NaN key", [&](Bytes& b) { PutU32(b, frameValues.begin + 4 + 16 + 4, kNaN); },
         "that is not a finite number"},
        {"101 map channels in a mesh",
         [&](Bytes& b) { AddCopies(b, f.Find(f.Ref(model, 0), scenefile::kMeshMap), 99); },
         ": the mesh has 101 map channels, but a mesh has at most 100, in the object of node "
         "\"model\""},
        {"120 map channels in a polygon mesh", [&](Bytes& b) { AddCopies(b, polyMap, 118); },
         "chunk 0x1100 (polygon mesh)" + at +
             std::to_string(poly.end + 118 * (polyMap.end - polyMap.header)) +
             ": the mesh has 120 map channels, but a mesh has at most 100"},
        {"101 map channels in a patch mesh",
         [&](Bytes& b) {
             AddCopies(b, f.Find(f.Ref(f.Node("patch"), 0), scenefile::kPatchMap), 99);
         },
         ": the mesh has 101 map channels, but a mesh has at most 100, in the object of node "
         "\"patch\""},
        {"bytes after the end",
         [&](Bytes& b) {
             b.insert(b.end(), {1, 2, 3, 4});
         },
         "offset " + std::to_string(f.bytes.size()) + ": 4 bytes follow the scene end chunk"},
    };
    for (const Case& c : cases) {
        Bytes damaged = f.bytes;
        c.damage(damaged);
        const std::string message = Refusal(damaged);
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find("refused: "), std::string::npos) << c.name << ": " << message;
    }
}

TEST_F(DamagedSceneFile, AFileOfAnotherKindIsRefusedAtItsStart) {
    const std::string obj = "# a model\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const Bytes uvw = {0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes files[] = {Bytes(obj.begin(), obj.end()), uvw, Bytes()};
    for (const Bytes& file : files) {
        const std::string message = Refusal(file);
        EXPECT_NE(message.find(": refused: offset 0: not a scene file"), std::string::npos)
            << message;
    }
}

TEST_F(DamagedSceneFile, AMissingFileIsNamed) {
    SceneFileReport report;
    EXPECT_FALSE(LoadScene(Path("nothing here.tvscene").c_str(), report));
    EXPECT_NE(std::string(report.error.data()).find("nothing here.tvscene: cannot be opened"),
              std::string::npos)
        << report.error.data();
    EXPECT_EQ(DumpScene(), before);
}

}  // namespace
}  // namespace scene_test
