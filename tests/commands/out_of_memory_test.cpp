#include <gtest/gtest.h>

#include "command_support.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_heap.h"
#include "tests/support/mesh_builders.h"
#include "uvw_file_maker.h"

// When the host heap cannot hold what Save or Load needs, the command says so in its message
// and leaves nothing behind: no file, no node, no block.

namespace {

using automation::ModalAnswer;
using automation::ModalKind;

class CommandOutOfMemory : public FrameCommandTest {
protected:
    void SetUp() override {
        FrameCommandTest::SetUp();
        responder.AcknowledgeMessageBoxes(true);
    }
    // The message box of the last command, or null when it showed none.
    const automation::ModalRecord* Told(size_t seenBefore) {
        for (size_t i = seenBefore; i < responder.Seen().size(); ++i)
            if (responder.Seen()[i].kind == ModalKind::MessageBox) return &responder.Seen()[i];
        return nullptr;
    }
    ScratchFolder folder{"outofmemory"};
};

// Quads and a pentagon over eight vertices.
const std::vector<std::vector<int>> kPolygons = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6, 1}};

std::vector<Point3> Positions() {
    std::vector<Point3> p;
    for (int i = 0; i < 8; ++i) p.push_back(Point3(0.1f * (i % 4), 0.3f * (i / 4), 0.0f));
    return p;
}

TEST_F(CommandOutOfMemory, SaveWritesTheWholeFileOrNoneAndSaysWhy) {
    frame->SetUVWMesh(0, core()->CreateObjectNode(NewPolyObject(Positions(), kPolygons)));
    core()->SelectNode(frameNode);
    const std::string path = folder.File("mapping.uvw");
    responder.Expect(ModalAnswer::TypePath(path));
    Press(IDC_SAVE);
    const std::vector<unsigned char> whole = ReadBytes(path);
    ASSERT_FALSE(whole.empty());
    DeleteFileA(path.c_str());

    int refused = 0;
    for (long granted = 0;; ++granted) {
        SCOPED_TRACE(granted);
        const size_t seen = responder.Seen().size();
        const size_t blocks = HostHeapLiveBlocks();
        responder.Expect(ModalAnswer::TypePath(path));
        {
            HeapRunsOutAfter runsOut(granted);
            Press(IDC_SAVE);
        }
        EXPECT_EQ(HostHeapLiveBlocks(), blocks);
        const automation::ModalRecord* told = Told(seen);
        if (!told) {
            EXPECT_EQ(ReadBytes(path), whole);
            break;
        }
        ++refused;
        EXPECT_EQ(told->caption, "Save UVW");
        EXPECT_EQ(told->text, "The UVW file " + path +
                                  " was not saved: there is not enough memory for the mapping");
        EXPECT_TRUE(folder.Files().empty()) << "no file, not even a temporary one";
        ASSERT_LT(granted, 100);
    }
    EXPECT_GT(refused, 2) << "the lists need memory";
}

// The building calls of Load (the object, its vertices and faces, and the polygons that need
// memory of their own), as it makes them for the file's tables, on an object of the test's.
void BuildAsLoadDoes(bool polygons, const std::vector<FaceSpec>& faces, int nv) {
    const int nf = static_cast<int>(faces.size());
    if (polygons) {
        PolyObject* obj = CreateEditablePolyObject();
        obj->mm.setNumVerts(nv);
        obj->mm.setNumFaces(nf);
        for (int r = 0; r < nf; ++r)
            obj->mm.F(r)->MakePoly(static_cast<int>(faces[r].corners.size()),
                                   faces[r].corners.data());
        obj->DeleteThis();
    } else {
        TriObject* obj = CreateNewTriObject();
        obj->mesh.setNumVerts(nv, FALSE, TRUE);
        obj->mesh.setNumFaces(nf, FALSE, TRUE);
        obj->DeleteThis();
    }
}

struct LoadFacesCase {
    const char* name;
    bool polygons;
};

const LoadFacesCase kLoadFaces[] = {{"polygons", true}, {"triangles", false}};

class CommandOutOfMemoryLoading : public CommandOutOfMemory,
                                  public testing::WithParamInterface<LoadFacesCase> {};

TEST_P(CommandOutOfMemoryLoading, LoadBuildsTheWholeMeshOrNothingAndSaysWhy) {
    const std::vector<Point3> uvws = Positions();
    std::vector<FaceSpec> polygons, triangles;
    for (const std::vector<int>& corners : kPolygons) polygons.push_back({corners, 1});
    for (int j = 0; j < 4; ++j) triangles.push_back({{j, j + 1, j + 4}, j});
    struct Case {
        const char* name;
        const std::vector<FaceSpec>& faces;
        bool polygons;
    };
    const Case c = {GetParam().name, GetParam().polygons ? polygons : triangles,
                    GetParam().polygons};
    const std::string path = folder.File((std::string(c.name) + ".uvw").c_str());
    WriteUVWFileAt(path, uvws, c.faces);

    // The requests of the dialog, of reading the file, and of building the mesh. What Load
    // does after (making, placing and picking the node) is not made to fail here.
    const long dialog = HeapRequestsOf([&] {
        responder.Expect(ModalAnswer::Cancel());
        Press(IDC_LOAD);
    });
    UVWFileTables file;
    const long reading = HeapRequestsOf([&] {
        FILE* in = std::fopen(path.c_str(), "rb");
        ReadUVWFile(in, file.verts, file.faces);
        std::fclose(in);
    });
    ASSERT_EQ(file.faces.Count(), static_cast<int>(c.faces.size()));
    file.Release();
    const long building = HeapRequestsOf(
        [&] { BuildAsLoadDoes(c.polygons, c.faces, static_cast<int>(uvws.size())); });

    for (long granted = 0; granted < dialog + reading + building; ++granted) {
        SCOPED_TRACE(granted);
        const size_t seen = responder.Seen().size();
        const int nodes = core()->NumSceneNodes();
        INode* picked = frame->UVWMeshNode();
        const size_t blocks = HostHeapLiveBlocks();
        responder.Expect(ModalAnswer::TypePath(path));
        {
            HeapRunsOutAfter runsOut(granted);
            Press(IDC_LOAD);
        }
        EXPECT_EQ(core()->NumSceneNodes(), nodes) << "no node made";
        EXPECT_EQ(frame->UVWMeshNode(), picked);
        EXPECT_EQ(HostHeapLiveBlocks(), blocks);
        const automation::ModalRecord* told = Told(seen);
        // Without memory for the dialog's filter the dialog still opens, with none.
        if (granted < dialog && !told) continue;
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->caption, "Load UVW");
        EXPECT_EQ(told->text.rfind("The UVW file " + path + " cannot be loaded: ", 0), 0u)
            << told->text;
        EXPECT_NE(told->text.find("memory"), std::string::npos) << told->text;
    }
    // With all it needs, it loads.
    responder.Expect(ModalAnswer::TypePath(path));
    Press(IDC_LOAD);
    ASSERT_NE(frame->UVWMeshNode(), nullptr);
    Object* loaded = frame->UVWMeshNode()->GetObjectRef();
    EXPECT_EQ(loaded->IsSubClassOf(polyObjectClassID) != 0, c.polygons);
}

INSTANTIATE_TEST_SUITE_P(Faces, CommandOutOfMemoryLoading, testing::ValuesIn(kLoadFaces),
                         ByCaseName());

}  // namespace
