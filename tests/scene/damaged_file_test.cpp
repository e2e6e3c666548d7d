/*
 * Checks that a scene file which is cut short, altered or of another kind is refused with an exact
 * reason, and that the scene and the host heap stay as they were. The fixture saves a scene, maps
 * its chunks, loads it back and keeps a text dump to compare with. The cases build damaged bytes
 * and hand them to Refusal, which writes them out, tries to load them and checks what is left
 * behind. Offsets are taken from the map of the undamaged bytes, so a case alters a copy and works
 * out its expected message from that same map.
 */
#include "tests/scene/scene_support.h"
#include "tests/support/case_name.h"

namespace scene_test {
namespace {

using scenefile::ChunkReader;
using scenefile::ChunkSpan;
using Bytes = std::vector<uint8_t>;

// A saved scene with a map of where its objects lie.
struct SavedFile {
    // The spans in `s` are offsets into these bytes, so they hold only while the bytes stay
    // unchanged; this is why damage is done to a copy.
    Bytes bytes;
    scenefile::SceneStructure s;

    // The index returned is also the number by which references and child lists in the file name
    // the object. An unknown name records a failure and yields 0, so the test goes on to its end
    // and is still reported as failed.
    int Node(const char* name) const {
        for (size_t i = 0; i < s.objects.size(); ++i)
            if (s.objects[i].isNode && s.objects[i].node.name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no node " << name;
        return 0;
    }
    // The result is again an object number, so calls can be chained: reference 0 of a node is its
    // object, and reference 0 of the frame object is its parameter block. `which` must be below
    // the object's count of references, as nothing checks it here.
    int Ref(int object, int which) const { return s.objects[object].refs[which]; }
    // The offset of reference `which` of an object.
    size_t RefAt(int object, int which) const {
        // The chunk's data is a four-byte count followed by four bytes for each reference, so
        // reference 1 lies 8 bytes after the start of the data.
        return s.objects[object].refsChunk.begin + 4 + 4 * static_cast<size_t>(which);
    }
    // The first chunk of that id inside an object's data, depth first.
    ChunkSpan Find(int object, uint16_t id) const {
        // A stack instead of recursion. The direct children of a container are all compared before
        // one of them is entered, and the child pushed last is entered first, which matters if an
        // id occurs more than once.
        std::vector<ChunkSpan> pending{s.objects[object].data};
        while (!pending.empty()) {
            ChunkReader r(bytes.data(), bytes.size(), pending.back());
            pending.pop_back();
            // Plain chunks are pushed along with containers and dropped here, since their data
            // must not be read as chunk headers.
            if (!r.IsContainer()) continue;
            while (r.Open() == ChunkReader::Next::Chunk) {
                if (r.Id() == id) return r.Span();
                pending.push_back(r.Span());
                r.Close();
            }
        }
        ADD_FAILURE() << "no chunk " << id;
        // A default span has an end of 0, which the helpers below take to mean the whole file.
        return ChunkSpan();
    }
};

// Overwrites four bytes in place, lowest byte first, so the file keeps its length and the other
// offsets stay valid. The caller must make sure that at + 4 is within the bytes.
void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Every offset at which a chunk begins or ends, the file's end aside.
void Boundaries(const Bytes& file, const ChunkSpan& within, std::vector<size_t>& out) {
    // An end of 0 selects the top level of the file; the recursive call passes the span of a
    // container instead.
    ChunkReader r = within.end ? ChunkReader(file.data(), file.size(), within)
                               : ChunkReader(file.data(), file.size());
    while (r.Open() == ChunkReader::Next::Chunk) {
        out.push_back(r.Span().header);
        out.push_back(r.Span().begin);
        // An empty container has nothing to add beyond its own three offsets, so it is not
        // entered.
        if (r.IsContainer() && r.Length() > 0) Boundaries(file, r.Span(), out);
        // This offset is often recorded twice, because the end of one chunk is also the header of
        // the chunk that follows it or the end of its parent.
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
        // The strict comparison of headers leaves out `inner` itself, while equal ends are allowed
        // because `inner` may be the last child. Pushing before the recursive call gives the order
        // from the outside in.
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
    // The copy includes the six-byte header, so each repeat is a complete chunk. It is taken
    // before the insertions, which may move the storage of `file`.
    const Bytes one(file.begin() + static_cast<std::ptrdiff_t>(chunk.header),
                    file.begin() + static_cast<std::ptrdiff_t>(chunk.end));
    std::vector<ChunkSpan> around;
    // The search has to run while the lengths in the file still agree with its contents, so it
    // comes before both changes.
    ChunksAround(file, ChunkSpan(), chunk, around);
    const uint32_t added = static_cast<uint32_t>(one.size()) * static_cast<uint32_t>(copies);
    // The length sits after the two-byte id and shares its field with the container bit. Adding to
    // the stored number, rather than writing a new one, keeps that bit. These headers lie before
    // the place of insertion, so their offsets do not move.
    for (const ChunkSpan& s : around)
        PutU32(file, s.header + 2, scenefile::GetU32(&file[s.header + 2]) + added);
    // Inserting at the same offset each time works because the copies are identical, so their
    // order makes no difference.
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
        // The file is written before the blocks are counted, so only the load lies between the two
        // counts.
        WriteBytes(Path(name), bytes);
        std::string message;
        const size_t blocks = HostHeapLiveBlocks();
        {
            // The report goes out of scope before the second count, so nothing it holds can pass
            // for a leak. Its text is copied to `message` first.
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

// A cut between two top-level chunks leaves only whole chunks behind, so no length in the file is
// wrong and the refusal must come from what is absent. A cut at 0 leaves an empty file.
TEST_F(DamagedSceneFile, IsRefusedWhenCutAtAnyChunkBoundary) {
    std::vector<size_t> cuts;
    Boundaries(saved.bytes, ChunkSpan(), cuts);
    // Keeps the test from passing on an almost empty list, for instance if the walk over the
    // chunks stopped early.
    ASSERT_GT(cuts.size(), 100u);
    int tried = 0;
    for (size_t cut : cuts) {
        // The end of the last chunk is the size of the file; cutting there would leave the good
        // file, which loads.
        if (cut >= saved.bytes.size()) continue;
        const std::string message = Refusal(Bytes(saved.bytes.begin(), saved.bytes.begin() + cut));
        EXPECT_NE(message.find("offset"), std::string::npos) << "cut at " << cut << ": " << message;
        ++tried;
    }
    EXPECT_GT(tried, 100);
}

// Where the objects and chunks that the cases below damage lie in the saved file.
struct Landmarks {
    // Members are initialized in the order of their declaration, and later ones use earlier ones:
    // `frame` needs `frameNode`, and `frameBlock` needs `frame`. Keep the declarations below in
    // this order when adding one.
    explicit Landmarks(const SavedFile& saved)
        : f(saved),
          frameNode(f.Node("frame")),
          frame(f.Ref(frameNode, 0)),
          frameBlock(f.Ref(frame, 0)),
          model(f.Node("model")),
          mod(f.Ref(model, 1)),
          modBlock(f.Ref(mod, 0)),
          copy(f.Node("copy")),
          table([&] {
              // Walks the top level only and stops with the object table still open, so that
              // Span() describes that chunk.
              ChunkReader r(f.bytes.data(), f.bytes.size());
              while (r.Open() == ChunkReader::Next::Chunk && r.Id() != scenefile::kObjectTable)
                  r.Close();
              return r.Span();
          }()),
          name(f.Find(frameNode, scenefile::kNodeName)),
          verts(f.Find(f.Ref(model, 0), scenefile::kMeshVerts)),
          faces(f.Find(f.Ref(model, 0), scenefile::kMeshFaces)),
          mesh(f.Find(f.Ref(model, 0), scenefile::kMesh)),
          frameValues(f.Find(frameBlock, scenefile::kBlockParams)),
          modValues(f.Find(modBlock, scenefile::kBlockParams)),
          children(f.Find(frameNode, scenefile::kNodeChildren)),
          children2(f.Find(f.Node("frame2"), scenefile::kNodeChildren)),
          display(f.Find(frameNode, scenefile::kNodeDisplay)),
          polyFaces(f.Find(f.Ref(f.Node("polymodel"), 0), scenefile::kPolyFaces)),
          poly(f.Find(f.Ref(f.Node("polymodel"), 0), scenefile::kPolyMesh)),
          patches(f.Find(f.Ref(f.Node("patch"), 0), scenefile::kPatchPatches)),
          tm(f.Find(frameNode, scenefile::kNodeTM)),
          offset(f.Find(frameNode, scenefile::kNodeOffset)),
          polyVerts(f.Find(f.Ref(f.Node("polymodel"), 0), scenefile::kPolyVerts)),
          mapVerts(f.Find(f.Ref(model, 0), scenefile::kMeshMapVerts)),
          knots(f.Find(f.Ref(f.Node("line"), 0), scenefile::kSplineKnots)),
          patchVerts(f.Find(f.Ref(f.Node("patch"), 0), scenefile::kPatchVerts)),
          plane(f.Find(f.Ref(f.Node("plane"), 0), scenefile::kPlaneParams)),
          polyMap(f.Find(f.Ref(f.Node("polymodel"), 0), scenefile::kPolyMap)) {}

    // Held by reference, so the saved file must outlive the landmarks.
    const SavedFile& f;
    const int frameNode, frame, frameBlock;
    const int model, mod, modBlock;
    const int copy;
    const ChunkSpan table, name, verts, faces, mesh, frameValues, modValues, children, children2,
        display, polyFaces, poly, patches, tm, offset, polyVerts, mapVerts, knots, patchVerts,
        plane, polyMap;
};

// Bit patterns of 32-bit IEEE floats, kept as integers so that PutU32 can write them unchanged.
// All exponent bits are set in each; a zero fraction makes an infinity, any other fraction a NaN.
constexpr uint32_t kNaN = 0x7FC00000u, kInfinity = 0x7F800000u, kMinusInfinity = 0xFF800000u;
const std::string kAt = " at offset ";

// A damaged copy of the saved file, and what its refusal says.
struct DamageCase {
    // `damage` alters the copy and `says` gives a part of the message that must occur in it. Both
    // get the landmarks of the undamaged file, so a `says` function has to add any bytes that
    // `damage` inserted before the reported offset. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const char* name;
    void (*damage)(const Landmarks&, Bytes&);
    std::string (*says)(const Landmarks&);
};

const DamageCase kDamageCases[] = {
    {"a length past the end of the file",
     [](const Landmarks& l, Bytes& b) {
         // The container bit stays set, so the table is still taken for a container and the length
         // alone is wrong: 0x7FFFFFF0 is 2147483632.
         PutU32(b, l.table.header + 2, 0x7FFFFFF0u | scenefile::kContainerBit);
     },
     [](const Landmarks& l) -> std::string {
         return "chunk 0x0010 (object table)" + kAt + std::to_string(l.table.header) +
                ": the chunk is 2147483632 bytes long";
     }},
    {"a length past the end of its parent",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.name.header + 2, 1000); },
     [](const Landmarks& l) -> std::string {
         return "chunk 0x0100 (node name)" + kAt + std::to_string(l.name.header) +
                ": the chunk is 1000 bytes long but only";
     }},
    {"a huge count of references",
     [](const Landmarks& l, Bytes& b) {
         // 0x40000000 references of four bytes need exactly 2 to the power of 32 bytes, which
         // would wrap to 0 in 32-bit arithmetic and seem to fit. The model has two references,
         // hence the 8 bytes that really follow.
         PutU32(b, l.f.s.objects[l.model].refsChunk.begin, 0x40000000);
     },
     [](const Landmarks& l) -> std::string {
         return "chunk 0x0013 (object references)" + kAt +
                std::to_string(l.f.s.objects[l.model].refsChunk.begin) +
                ": a count of 1073741824 needs 4294967296 bytes but the chunk holds 8 after it";
     }},
    {"a huge count of mesh vertices",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.verts.begin, 0x7FFFFFF0); },
     [](const Landmarks& l) -> std::string {
         // A vertex takes 12 bytes: 2147483632 times 12 is 25769803584, and the 144 bytes present
         // are the mesh's 12 vertices. The offset is that of the first vertex, just past the
         // count.
         return "chunk 0x1001 (mesh vertices)" + kAt + std::to_string(l.verts.begin + 4) +
                ": 2147483632 vertices need 25769803584 bytes, but 144 follow the count";
     }},
    {"a huge count of values",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.frameValues.begin, 1000000); },
     [](const Landmarks& l) -> std::string {
         return "chunk 0x0201 (parameter block values)" + kAt +
                std::to_string(l.frameValues.begin) +
                ": 1000000 values need at least 16000000 bytes";
     }},
    {"a huge count of keys",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.frameValues.begin + 4 + 12, 0x10000000); },
     [](const Landmarks&) -> std::string {
         // The values chunk starts with a four-byte count, then comes a 16-byte record for
         // parameter 0, whose last four bytes, at 12, are its count of keys. A key takes 8 bytes,
         // so 268435456 keys need 2147483648.
         return "parameter 0 has 268435456 keys, which need 2147483648 bytes";
     }},
    {"a reference to a missing object",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.f.RefAt(l.frame, 1), 999); },
     [](const Landmarks& l) -> std::string {
         return "chunk 0x0013 (object references)" + kAt + std::to_string(l.f.RefAt(l.frame, 1)) +
                ": object " + std::to_string(l.frame) +
                " (class (0x388676bb, 0x7752389b) of superclass "
                "0x50): reference 1 names object 999, but the file holds " +
                std::to_string(l.f.s.objects.size()) + " objects";
     }},
    {"a loop of references",
     [](const Landmarks& l, Bytes& b) {
         // The frame node already refers to the frame object through its reference 0, so pointing
         // the object back at the node closes a loop of two.
         PutU32(b, l.f.RefAt(l.frame, 1), static_cast<uint32_t>(l.frameNode));
     },
     [](const Landmarks& l) -> std::string {
         return "reference 1 names object " + std::to_string(l.frameNode) +
                " (node \"frame\"), which refers back to it: a loop of references";
     }},
    {"a loop of parents",
     [](const Landmarks& l, Bytes& b) {
         // The child lists begin with a count, so the first child is at 4. Each of the two nodes
         // becomes the first child of the other, which makes both their own ancestor.
         PutU32(b, l.children.begin + 4, static_cast<uint32_t>(l.f.Node("frame2")));
         PutU32(b, l.children2.begin + 4, static_cast<uint32_t>(l.frameNode));
     },
     [](const Landmarks&) -> std::string {
         return "is among its own ancestors: a loop of parents";
     }},
    {"a child that is no node",
     [](const Landmarks& l, Bytes& b) {
         // The number is that of an object which exists in the file, so the refusal rests on its
         // kind and not on a missing object.
         PutU32(b, l.children.begin + 4, static_cast<uint32_t>(l.frame));
     },
     [](const Landmarks& l) -> std::string {
         return "node \"frame\") has the child " + std::to_string(l.frame) +
                ", which is no node of the file";
     }},
    {"a node whose object is a modifier",
     [](const Landmarks& l, Bytes& b) {
         PutU32(b, l.f.RefAt(l.model, 0), static_cast<uint32_t>(l.mod));
     },
     [](const Landmarks&) -> std::string { return "but a node's first reference is its object"; }},
    {"a frame whose parameter block is a node",
     [](const Landmarks& l, Bytes& b) {
         // The two references change together: a node takes the place of the block, and the block
         // moves to reference 1, so it is still referred to. The message expected is the one about
         // reference 0.
         PutU32(b, l.f.RefAt(l.frame, 0), static_cast<uint32_t>(l.copy));
         PutU32(b, l.f.RefAt(l.frame, 1), static_cast<uint32_t>(l.frameBlock));
     },
     [](const Landmarks& l) -> std::string {
         return "reference 0 names object " + std::to_string(l.copy) +
                ", but its class keeps parameter block 0 there";
     }},
    {"a frame that picks a mesh, not a node",
     [](const Landmarks& l, Bytes& b) {
         // Reference 1 is where the frame keeps the node it picks; it now names the object of the
         // node "copy" instead of the node itself.
         PutU32(b, l.f.RefAt(l.frame, 1), static_cast<uint32_t>(l.f.Ref(l.copy, 0)));
     },
     [](const Landmarks&) -> std::string {
         return "but its parameter pb_uvwmesh keeps a node there";
     }},
    {"a face that names no vertex",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.faces.begin + 4, 5000); },
     [](const Landmarks& l) -> std::string {
         // The offset expected is the end of the whole mesh chunk, not a place in the faces chunk
         // where the number was changed.
         return "chunk 0x1000 (mesh)" + kAt + std::to_string(l.mesh.end) +
                ": face 0 names vertex 5000, but there are 12";
     }},
    {"a polygon corner that names no vertex",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.polyFaces.begin + 4 + 16, 999); },
     [](const Landmarks& l) -> std::string {
         // The record of a polygon face has 16 fixed bytes, with the degree first, and its corners
         // follow. Past the count, 4 + 16 is therefore the first corner of face 0.
         return "chunk 0x1100 (polygon mesh)" + kAt + std::to_string(l.poly.end) +
                ": face 0 names vertex 999, but there are 6";
     }},
    {"a polygon of a huge degree",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.polyFaces.begin + 4, 1000000); },
     [](const Landmarks& l) -> std::string {
         // The offset is where the corners of face 0 would start, after the fixed part that holds
         // the degree.
         return "chunk 0x1102 (polygon mesh faces)" + kAt +
                std::to_string(l.polyFaces.begin + 4 + 16) +
                ": face 0 has the degree 1000000, but only";
     }},
    {"a patch of no known type",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.patches.begin + 4, 7); },
     [](const Landmarks&) -> std::string { return ": patch 0 has the type 7, neither 3 nor 4"; }},
    {"keys out of time order",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.frameValues.begin + 4 + 16 + 8, 0); },
     [](const Landmarks&) -> std::string {
         // Keys follow the 16-byte record, each with a time and then a value of four bytes. 4 + 16
         // + 8 is the time of key 1, and at 0 it no longer comes after key 0.
         return "parameter 0 key 1 at time 0 does not come after the key before it";
     }},
    {"a channel outside its range",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.modValues.begin + 4 + 16 + 8, 500); },
     [](const Landmarks&) -> std::string {
         // Here 4 + 16 + 8 is no key: parameter 0 of the modifier has none, so the second record
         // follows directly, and the value of a record is at 8.
         return "parameter uvw_channel (id 1) has a value outside its range";
     }},
    {"node state bits this host does not know",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.display.begin + 4, 0x100); },
     [](const Landmarks&) -> std::string {
         return "the node state has bits this host does not know";
     }},
    {"a newer format", [](const Landmarks&, Bytes& b) { PutU32(b, 6 + 8, 2); },
     [](const Landmarks&) -> std::string {
         // The first chunk starts at 0 and its header takes 6 bytes, so the version, 8 bytes into
         // the data, is at offset 14.
         return "chunk 0x0001 (scene header)" + kAt +
                "14: format version 2 is not one this host reads";
     }},
    {"a NaN vertex", [](const Landmarks& l, Bytes& b) { PutU32(b, l.verts.begin + 4 + 4, kNaN); },
     [](const Landmarks& l) -> std::string {
         // 4 + 4 skips the count and the x of vertex 0, so its y becomes NaN. The offset reported
         // is the end of the vertices chunk.
         return "chunk 0x1001 (mesh vertices)" + kAt + std::to_string(l.verts.end) +
                ": vertex 0 is (0, nan, 0), which is not finite, in the object of node \"model\"";
     }},
    {"an infinite polygon vertex",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.polyVerts.begin + 4, kInfinity); },
     [](const Landmarks& l) -> std::string {
         return "chunk 0x1101 (polygon mesh vertices)" + kAt + std::to_string(l.polyVerts.end) +
                ": vertex 0 is (inf, ";
     }},
    {"a NaN map vertex",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.mapVerts.begin + 4 + 12, kNaN); },
     [](const Landmarks& l) -> std::string {
         // 12 bytes past the count is the x of the second map vertex, which is why the message
         // speaks of number 1.
         return "chunk 0x1005 (mesh map vertices)" + kAt + std::to_string(l.mapVerts.end) +
                ": map vertex 1 is (nan, ";
     }},
    {"a NaN patch vertex",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.patchVerts.begin + 4 + 8, kNaN); },
     [](const Landmarks&) -> std::string {
         return ": vertex 0 is (0, 0, nan), which is not finite, in the object of node \"patch\"";
     }},
    {"an infinite knot",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.knots.begin + 4 + 12, kMinusInfinity); },
     [](const Landmarks&) -> std::string {
         return ": knot 1 is (-inf, 2, 3), which is not finite, in the object of node \"line\"";
     }},
    {"a NaN plane size", [](const Landmarks& l, Bytes& b) { PutU32(b, l.plane.begin, kNaN); },
     [](const Landmarks&) -> std::string {
         // The sizes have no count before them, so the first one is at the very start of the data.
         return "the plane's sizes are not finite numbers, in the object of node \"plane\"";
     }},
    {"a NaN in a node transform",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.tm.begin + 36, kNaN); },
     [](const Landmarks& l) -> std::string {
         // The transform is stored as floats of four bytes: 36 / 4 gives number 9, and the offset
         // reported is that of the number itself.
         return "chunk 0x0101 (node transform)" + kAt + std::to_string(l.tm.begin + 36) +
                ": the transform of node \"frame\" holds nan (number 9), which is not finite";
     }},
    {"an infinite offset scale",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.offset.begin + 48, kInfinity); },
     [](const Landmarks&) -> std::string {
         // The scale starts 48 bytes into the offset chunk, and the message numbers its parts from
         // there, so the first is number 0.
         return "the offset scale of node \"frame\" holds inf (number 0), which is not finite";
     }},
    {"a NaN parameter value",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.frameValues.begin + 4 + 8, kNaN); },
     [](const Landmarks&) -> std::string { return " has a value that is not a finite number"; }},
    {"a NaN key",
     [](const Landmarks& l, Bytes& b) { PutU32(b, l.frameValues.begin + 4 + 16 + 4, kNaN); },
     [](const Landmarks&) -> std::string { return "that is not a finite number"; }},
    {"101 map channels in a mesh",
     [](const Landmarks& l, Bytes& b) {
         // The mesh has two map channels as saved, so 99 copies make 101, one more than the limit
         // of 100.
         AddCopies(b, l.f.Find(l.f.Ref(l.model, 0), scenefile::kMeshMap), 99);
     },
     [](const Landmarks&) -> std::string {
         return ": the mesh has 101 map channels, but a mesh has at most 100, in the object of "
                "node "
                "\"model\"";
     }},
    {"120 map channels in a polygon mesh",
     [](const Landmarks& l, Bytes& b) { AddCopies(b, l.polyMap, 118); },
     [](const Landmarks& l) -> std::string {
         // The copies lie inside the polygon mesh chunk, so its end moves by 118 times the size of
         // one map chunk, header included. The landmark still has the old end, so the difference
         // is added here.
         return "chunk 0x1100 (polygon mesh)" + kAt +
                std::to_string(l.poly.end + 118 * (l.polyMap.end - l.polyMap.header)) +
                ": the mesh has 120 map channels, but a mesh has at most 100";
     }},
    {"101 map channels in a patch mesh",
     [](const Landmarks& l, Bytes& b) {
         AddCopies(b, l.f.Find(l.f.Ref(l.f.Node("patch"), 0), scenefile::kPatchMap), 99);
     },
     [](const Landmarks&) -> std::string {
         return ": the mesh has 101 map channels, but a mesh has at most 100, in the object of "
                "node "
                "\"patch\"";
     }},
    {"bytes after the end",
     [](const Landmarks&, Bytes& b) {
         b.insert(b.end(), {1, 2, 3, 4});
     },
     [](const Landmarks& l) -> std::string {
         // The old size of the file is where the scene end chunk stops and the four extra bytes
         // begin.
         return "offset " + std::to_string(l.f.bytes.size()) +
                ": 4 bytes follow the scene end chunk";
     }},
};

class DamagedSceneFileCase : public DamagedSceneFile,
                             public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSceneFileCase, IsRefusedWithTheChunkTheOffsetAndTheReason) {
    // Built from `saved` and not from `damaged`, as a damaged file could not be searched reliably.
    const Landmarks l(saved);
    Bytes damaged = saved.bytes;
    GetParam().damage(l, damaged);
    const std::string message = Refusal(damaged);
    EXPECT_NE(message.find(GetParam().says(l)), std::string::npos) << message;
    EXPECT_NE(message.find("refused: "), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSceneFileCase, testing::ValuesIn(kDamageCases),
                         ByCaseName());

// A file of another kind given as a scene.
struct OtherKindCase {
    const char* name;
    Bytes bytes;
};

const std::string kObjText = "# a model\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
// Must stay below kObjText: the objects of one source file are initialized in order, and the first
// entry copies that text.
const OtherKindCase kOtherKinds[] = {
    {"an OBJ file", Bytes(kObjText.begin(), kObjText.end())},
    {"a UVW file", {0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"an empty file", Bytes()},
};

class FileOfAnotherKind : public DamagedSceneFile,
                          public testing::WithParamInterface<OtherKindCase> {};

// The three files, the empty one included, must give the same reason at offset 0, before a chunk
// is reported by id.
TEST_P(FileOfAnotherKind, IsRefusedAtItsStart) {
    const std::string message = Refusal(GetParam().bytes);
    EXPECT_NE(message.find(": refused: offset 0: not a scene file"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileOfAnotherKind, testing::ValuesIn(kOtherKinds), ByCaseName());

// Does not use Refusal, which would first create the file. The reason differs too: the file cannot
// be opened, so there is no offset to name.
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
