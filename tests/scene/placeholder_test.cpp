#include "host/app/obj_export.h"
#include "hostsdk/class_directory.h"
#include "tests/scene/scene_support.h"

// A placeholder names the class it stands in for, but is never taken for it: not by a check of
// its class id, not as a mesh, not by a conversion, wherever a cast would follow.

namespace scene_test {
namespace {

using Bytes = std::vector<uint8_t>;

class PlaceholderKind : public SceneFileTest {
protected:
    // The saved scene with the superclass of a node's object set to sclass.
    Bytes WithObjectSuperclass(const Bytes& file, const char* node, uint32_t sclass) {
        scenefile::SceneStructure s;
        scenefile::ReadError error;
        EXPECT_TRUE(scenefile::ReadSceneStructure(file.data(), file.size(), s, error));
        for (const scenefile::ObjectEntry& o : s.objects) {
            if (!o.isNode || o.node.name != node) continue;
            // The class chunk is the object chunk's first: its header, then the superclass.
            const size_t at = s.objects[o.refs[0]].chunk.begin + scenefile::kChunkHeaderSize;
            Bytes damaged = file;
            for (int i = 0; i < 4; ++i) damaged[at + i] = static_cast<uint8_t>(sclass >> (8 * i));
            return damaged;
        }
        ADD_FAILURE() << "no node " << node;
        return file;
    }
};

TEST_F(PlaceholderKind, OfAMeshClassUnderAnotherSuperclassIsNoMesh) {
    const Bytes good = Save(Path("good.tvscene"));
    // The polygon model's object: the host's own polygon class, saved under superclass 0x11.
    const Bytes damaged = WithObjectSuperclass(good, "polymodel", 0x11);
    WriteBytes(Path("damaged.tvscene"), damaged);
    std::string notes;
    ASSERT_TRUE(Load(Path("damaged.tvscene"), &notes)) << notes;
    EXPECT_NE(notes.find("class (0x5d21369a, 0x4e4a11b7) of superclass 0x11 is provided by no"),
              std::string::npos)
        << notes;

    INode* node = core()->GetINodeByName("polymodel");
    ASSERT_NE(node, nullptr);
    Object* obj = node->GetObjectRef();
    EXPECT_EQ(ClassOf(obj).find("Missing (0x5d21369a, 0x4e4a11b7)"), 0u) << ClassOf(obj);
    EXPECT_NE(obj->ClassID(), polyObjectClassID);
    for (const Class_ID& kind : {polyObjectClassID, triObjectClassID, patchObjectClassID,
                                 defObjectClassID, obj->ClassID()}) {
        EXPECT_FALSE(obj->IsSubClassOf(kind));
        EXPECT_FALSE(obj->CanConvertToType(kind));
        EXPECT_EQ(obj->ConvertToType(0, kind), nullptr);
    }
    // Its modifier passes it over, and what the node shows is the placeholder.
    Object* shown = node->EvalWorldState(0).obj;
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->IsSubClassOf(polyObjectClassID));

    // An export, with a channel or without, is refused by the node's name; nothing is written.
    for (int channel : {-1, 1}) {
        const std::string out = Path("out.obj");
        const ObjExportResult r = ExportObj(node, 0, out, channel);
        EXPECT_FALSE(r.ok) << channel;
        EXPECT_NE(r.error.find("node \"polymodel\" holds an object that is no mesh"),
                  std::string::npos)
            << r.error;
        EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES) << channel;
    }

    // Saved again, it keeps the class it was loaded as.
    EXPECT_TRUE(Save(Path("again.tvscene")) == damaged);
}

// The modifier looks its frame up by class id: a frame whose plug-in is gone must not pass.
TEST_F(PlaceholderKind, OfTheFrameIsNotTakenForAFrame) {
    ClassDesc* frameClass = ClassDirectory::Get().FindClass(HELPER_CLASS_ID, TAVRIN_CLASS_ID);
    ASSERT_NE(frameClass, nullptr);
    const Bytes good = Save(Path("good.tvscene"));
    ResetScene();
    ClassDirectory::Get().RemoveClass(frameClass);
    std::string notes;
    const bool loaded = Load(Path("good.tvscene"), &notes);
    std::string shown, saved;
    Bytes again;
    if (loaded) {
        INode* model = core()->GetINodeByName("model");
        Object* frame = core()->GetINodeByName("frame")->GetObjectRef();
        EXPECT_NE(frame->ClassID(), TAVRIN_CLASS_ID);
        EXPECT_EQ(frame->SuperClassID(), HELPER_CLASS_ID);
        // The model is evaluated through its modifier, which finds no frame and maps nothing.
        Object* obj = model->EvalWorldState(0).obj;
        ASSERT_NE(obj, nullptr);
        ASSERT_TRUE(obj->IsSubClassOf(triObjectClassID));
        EXPECT_FALSE(static_cast<TriObject*>(obj)->GetMesh().mapSupport(3));
        again = Save(Path("again.tvscene"));
        ResetScene();
    }
    ClassDirectory::Get().AddClass(frameClass);
    ASSERT_TRUE(loaded) << notes;
    EXPECT_TRUE(again == good) << "the frames are saved as they were loaded";
}

}  // namespace
}  // namespace scene_test
