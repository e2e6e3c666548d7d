/*
 * Checks that a scene survives being loaded without the plug-in that some of its objects came
 * from. The fixture registers two test classes, adds one object of each to the scene and dumps the
 * scene before and after. The tests save it, take the classes away and load it, expecting
 * placeholders that hold the data, the links and the class names. Saving those placeholders must
 * give the same bytes again, and loading that file with the classes registered must restore the
 * objects.
 */
#include <map>

#include "tests/scene/scene_support.h"

// Classes of a plug-in that is there when a scene is saved and gone when it is loaded: a helper
// with a parameter block, a node it keeps in its own reference and data of its own in nested
// chunks, and a modifier that keeps its data as bytes.

namespace scene_test {
namespace {

constexpr Class_ID kThingID(0x7e57a000, 0x1);
constexpr Class_ID kLiftID(0x7e57a000, 0x2);
// Ids of the parameters in the block, used both in its description and in the calls to SetValue.
enum { thing_size, thing_count, thing_target };

class Thing;

class ThingDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 0; }
    // Defined after Thing, since `new` needs the complete class.
    void* Create(BOOL) override;
    const char* ClassName() override { return "Thing"; }
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    Class_ID ClassID() override { return kThingID; }
    const char* Category() override { return "Tests"; }
};

// Has to be defined before the parameter block description below, which is given its address.
// Objects in one source file are constructed from top to bottom.
ThingDesc thingDesc;

// clang-format off
ParamBlockDesc2 thingParams(0, "ThingParams", 0, &thingDesc, P_AUTO_CONSTRUCT, 0,
    thing_size, "thing_size", TYPE_FLOAT, P_ANIMATABLE, 0, p_default, 1.0f, p_end,
    thing_count, "thing_count", TYPE_INT, 0, 0, p_default, 2, p_end,
    thing_target, "thing_target", TYPE_INODE, P_OWNERS_REF, 0, p_refno, 1, p_end,
    p_end);
// clang-format on

class Thing : public HelperObject {
public:
    // Makes the block described by thingParams and hands it over as reference 0, so `pblock` is
    // set once the constructor is done.
    Thing() { thingDesc.MakeAutoParamBlocks(this); }

    void GetClassName(CStr& s) override { s = "Thing"; }
    Class_ID ClassID() override { return kThingID; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pblock; }
    int NumRefs() override { return 2; }
    // Reference 0 is the parameter block and reference 1 the node. The number 1 must agree with
    // the p_refno of thing_target, because P_OWNERS_REF leaves that node in the owner's reference
    // and not in the block.
    RefTargetHandle GetReference(int i) override {
        return i == 0 ? static_cast<RefTargetHandle>(pblock) : i == 1 ? target : nullptr;
    }
    void SetReference(int i, RefTargetHandle t) override {
        if (i == 0) pblock = static_cast<IParamBlock2*>(t);
        if (i == 1) target = static_cast<INode*>(t);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }

    // Writes chunk 0x7001 holding 0x7002 with the text and 0x7003 with the numbers, then an empty
    // chunk 0x7004 beside it. A placeholder thus has nesting, raw bytes and a chunk of no length
    // to preserve.
    IOResult Save(ISave* isave) override {
        ULONG n;
        isave->BeginChunk(0x7001);
        isave->BeginChunk(0x7002);
        isave->Write(note.data(), static_cast<ULONG>(note.size()), &n);
        isave->EndChunk();
        isave->BeginChunk(0x7003);
        isave->Write(numbers, sizeof numbers, &n);
        isave->EndChunk();
        isave->EndChunk();
        isave->BeginChunk(0x7004);
        isave->EndChunk();
        return IO_OK;
    }
    // Reads chunk 0x7001 and leaves 0x7004 unopened. The inner loop ends when OpenChunk finds no
    // further child, and an inner chunk with an id other than 0x7002 is read as the numbers.
    IOResult Load(ILoad* iload) override {
        ULONG n;
        if (iload->OpenChunk() != IO_OK || iload->CurChunkID() != 0x7001) return IO_ERROR;
        while (iload->OpenChunk() == IO_OK) {
            if (iload->CurChunkID() == 0x7002) {
                // The text is stored without a terminator, so the length of the chunk is the only
                // record of its size.
                note.resize(iload->CurChunkLength());
                iload->Read(&note[0], static_cast<ULONG>(note.size()), &n);
            } else if (iload->Read(numbers, sizeof numbers, &n) != IO_OK) {
                return IO_ERROR;
            }
            iload->CloseChunk();
        }
        iload->CloseChunk();
        return IO_OK;
    }

    IParamBlock2* pblock = nullptr;
    INode* target = nullptr;
    std::string note;
    int numbers[3] = {0, 0, 0};
};

void* ThingDesc::Create(BOOL) {
    return new Thing;
}

// Lifts a triangle mesh by one unit; it keeps its height change as the bytes of its data.
class Lift : public Modifier {
public:
    void GetClassName(CStr& s) override { s = "Lift"; }
    Class_ID ClassID() override { return kLiftID; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    ChannelMask ChannelsUsed() override { return GEOM_CHANNEL; }
    ChannelMask ChannelsChanged() override { return GEOM_CHANNEL; }
    Class_ID InputType() override { return triObjectClassID; }
    // The cast relies on InputType, which asks for a triangle object. Only z changes, in keeping
    // with the geometry channel declared as used and changed.
    void ModifyObject(TimeValue, ModContext&, ObjectState* os, INode*) override {
        Mesh& m = static_cast<TriObject*>(os->obj)->mesh;
        for (int i = 0; i < m.numVerts; ++i) m.verts[i].z += height;
    }
    // The four bytes go out with no chunk around them, unlike the data of Thing, so a placeholder
    // has to keep loose bytes as well.
    IOResult Save(ISave* isave) override {
        ULONG n;
        return isave->Write(&height, sizeof height, &n);
    }
    IOResult Load(ILoad* iload) override {
        ULONG n;
        return iload->Read(&height, sizeof height, &n);
    }
    float height = 1.0f;
};

class LiftDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return new Lift; }
    const char* ClassName() override { return "Lift"; }
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return kLiftID; }
    const char* Category() override { return "Tests"; }
};

LiftDesc liftDesc;

// A scene dump by node name; the scene's own line under "".
std::map<std::string, std::string> Sections(const std::string& dump) {
    std::map<std::string, std::string> sections;
    size_t at = 0;
    std::string name;
    for (;;) {
        const size_t next = dump.find("\nnode ", at);
        sections[name] = dump.substr(at, next == std::string::npos ? next : next - at);
        if (next == std::string::npos) return sections;
        // Skips the six characters of the line break and "node ", so a section starts with the
        // name itself.
        at = next + 6;
        name = dump.substr(at, dump.find(' ', at) - at);
    }
}

class MissingClass : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        // These two dumps describe the scene without the plug-in's objects; `withThing` and
        // `lifted` below describe it with them. The order of the steps decides what each dump
        // contains.
        rest = DumpScene();
        restModel = DumpEvaluated(model);
        // The classes must be in the directory before CreateInstance can find them by id.
        Register();
        thing = static_cast<Thing*>(CreateInstance(HELPER_CLASS_ID, kThingID));
        ASSERT_NE(thing, nullptr);
        thing->note = "kept as it was";
        thing->numbers[0] = 7;
        thing->numbers[2] = -3;
        thing->pblock->SetValue(thing_size, 40, 8.5f);  // animate mode is on: a key
        thing->pblock->SetValue(thing_count, 0, 11);
        thing->pblock->SetValue(thing_target, 0, model);
        core()->CreateObjectNode(thing)->SetName("thing");
        Lift* lift = static_cast<Lift*>(CreateInstance(OSM_CLASS_ID, kLiftID));
        lift->height = 2.5f;
        model->AddModifier(lift);
        withThing = DumpScene();
        lifted = DumpEvaluated(model);
    }
    // The first test has already removed the classes when this runs, so removing them again must
    // do no harm.
    void TearDown() override {
        Unregister();
        SceneFileTest::TearDown();
    }
    void Register() {
        ClassDirectory::Get().AddClass(&thingDesc);
        ClassDirectory::Get().AddClass(&liftDesc);
    }
    void Unregister() {
        ClassDirectory::Get().RemoveClass(&thingDesc);
        ClassDirectory::Get().RemoveClass(&liftDesc);
    }

    std::string rest, restModel, withThing, lifted;
    Thing* thing = nullptr;
};

TEST_F(MissingClass, ComesBackAsAPlaceholderWhileTheRestLoads) {
    Save(Path("with.tvscene"));
    // The scene is emptied while the classes are still registered, so that no object of theirs is
    // left when they go.
    ResetScene();
    Unregister();
    std::string notes;
    ASSERT_TRUE(Load(Path("with.tvscene"), &notes)) << notes;
    // One Thing was made, yet two objects are counted: its parameter block is described by the
    // same missing class and is kept as saved too.
    EXPECT_EQ(notes,
              "class (0x7e57a000, 0x00000001) of superclass 0x50 is provided by no loaded plug-in: "
              "2 objects kept as saved\n"
              "class (0x7e57a000, 0x00000002) of superclass 0x810 is provided by no loaded "
              "plug-in: 1 object kept as saved\n");

    INode* loadedThing = core()->GetINodeByName("thing");
    ASSERT_NE(loadedThing, nullptr);
    Object* placeholder = loadedThing->GetObjectRef();
    // It names the class it stands in for, keeps its superclass, and answers with a class id of
    // its own, so that no check by class id takes it for that class.
    EXPECT_EQ(ClassOf(placeholder), "Missing (0x7e57a000, 0x00000001) (50 4d495353:494e4721)");
    INode* loadedModel = core()->GetINodeByName("model");
    EXPECT_EQ(placeholder->GetReference(1), loadedModel) << "what it refers to stays linked";
    EXPECT_EQ(ClassOf(loadedModel->GetModifier(1)),
              "Missing (0x7e57a000, 0x00000002) (810 4d495353:494e4721)");

    // Everything else is as it was; the model has the missing modifier on top of its own, and
    // that one passes the model through.
    std::map<std::string, std::string> loaded = Sections(DumpScene()), before = Sections(rest);
    // The extra section is that of the node "thing".
    EXPECT_EQ(loaded.size(), before.size() + 1);
    const std::string modelBefore = before["model"], modelNow = loaded["model"];
    // The old text of the model must be an exact prefix, so the missing modifier may only add
    // lines after it; the search that follows starts where the old text ends.
    EXPECT_EQ(modelNow.substr(0, modelBefore.size()), modelBefore);
    EXPECT_NE(modelNow.find("modifier 1 Missing", modelBefore.size()), std::string::npos);
    for (auto& section : before) {
        if (section.first == "model") continue;
        EXPECT_EQ(loaded[section.first], section.second) << section.first;
    }
    // Compared with the model before the lift, as a placeholder cannot apply the 2.5 units of
    // height.
    EXPECT_EQ(DumpEvaluated(loadedModel), restModel);
}

TEST_F(MissingClass, SavedAgainLosesNothingOfIt) {
    const std::vector<uint8_t> first = Save(Path("with.tvscene"));
    ResetScene();
    Unregister();
    ASSERT_TRUE(Load(Path("with.tvscene")));
    const std::vector<uint8_t> second = Save(Path("again.tvscene"));
    // Equal bytes mean that the placeholders wrote back their chunks, loose bytes and references
    // as they had read them, and that the objects kept their order.
    EXPECT_TRUE(first == second) << "sizes " << first.size() << " and " << second.size();

    // With the plug-in back, the object is whole again.
    ResetScene();
    Register();
    std::string notes;
    ASSERT_TRUE(Load(Path("again.tvscene"), &notes)) << notes;
    // No notes means that no object was left as a placeholder this time.
    EXPECT_EQ(notes, "");
    EXPECT_EQ(DumpScene(), withThing);
    EXPECT_EQ(DumpEvaluated(core()->GetINodeByName("model")), lifted);
    Object* back = core()->GetINodeByName("thing")->GetObjectRef();
    // A placeholder answers with a different class id, so this check has to stop the test before
    // the cast below treats the object as a Thing.
    ASSERT_EQ(back->ClassID(), kThingID);
    const Thing* t = static_cast<Thing*>(back);
    EXPECT_EQ(t->note, "kept as it was");
    EXPECT_EQ(t->numbers[0], 7);
    EXPECT_EQ(t->numbers[2], -3);
    EXPECT_EQ(t->target, core()->GetINodeByName("model"));
}

}  // namespace
}  // namespace scene_test
