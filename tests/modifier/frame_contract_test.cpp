// The frame as the modifier sees it: a frame made by tavrin.dlo's class descriptor, reached only
// through the contract header, so each call goes through the virtual table that plug-in built.
#include <gtest/gtest.h>

#include <vector>

#include "core/tavrin_frame.h"
#include "modifier_support.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/scene_fixture.h"

namespace {

// Counts the change messages a frame sends its dependents.
class ChangeCounter : public ReferenceTarget {
public:
    // ReplaceReference registers this object as a dependent of the target and stores the pointer
    // through SetReference. Without that registration no message would arrive.
    explicit ChangeCounter(ReferenceTarget* target) { ReplaceReference(0, target); }
    // The reference is dropped while this class's overrides still work, so the target keeps no
    // pointer to a destroyed dependent.
    ~ChangeCounter() override { DeleteAllRefsFromMe(); }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return watched; }
    void SetReference(int, RefTargetHandle t) override { watched = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        // The comparison adds 1 for a change message and 0 for any other, so other notifications
        // leave the count alone.
        changes += m == REFMSG_CHANGE;
        return REF_SUCCEED;
    }

    RefTargetHandle watched = nullptr;
    int changes = 0;
};

class FrameContract : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // FrameOf gives null for null or for an object that is not a frame, so a failed creation
        // stops at the assertion below, and the test body does not run.
        frame = FrameOf(static_cast<Object*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID)));
        ASSERT_NE(frame, nullptr);
        // The node gives the frame a place in the scene; GetUVWs later needs its transform.
        frameNode = core()->CreateObjectNode(frame);
        block = frame->GetParamBlockByID(tavrin_params);
        ASSERT_NE(block, nullptr);
    }

    TavrinFrame* frame = nullptr;
    INode* frameNode = nullptr;
    IParamBlock2* block = nullptr;
};

// One size: its setter and getter through the contract, and the parameter they stand for.
struct SizeCase {
    const char* name;
    // A call through a pointer to a virtual member still goes through the object's virtual table,
    // so the parameterised test exercises the plug-in's own functions.
    void (TavrinFrame::*set)(TimeValue, float);
    float (TavrinFrame::*get)(TimeValue);
    ParamID id;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameContractSizes : public FrameContract, public testing::WithParamInterface<SizeCase> {};

TEST_P(FrameContractSizes, SetAndGetTheirOwnParameterOnly) {
    const SizeCase& c = GetParam();
    // All three sizes start at the same known value, so a setter that writes to the wrong
    // parameter shows up. For Width the block must end with length 1, width 7.5 and height 1.
    for (ParamID id : {pb_length, pb_width, pb_height}) block->SetValue(id, 0, 1.0f);
    (frame->*c.set)(0, 7.5f);
    EXPECT_EQ((frame->*c.get)(0), 7.5f);
    for (ParamID id : {pb_length, pb_width, pb_height})
        EXPECT_EQ(block->GetFloat(id), id == c.id ? 7.5f : 1.0f) << "parameter " << id;
}

INSTANTIATE_TEST_SUITE_P(
    Each, FrameContractSizes,
    testing::Values(SizeCase{"Length", &TavrinFrame::SetLength, &TavrinFrame::GetLength, pb_length},
                    SizeCase{"Width", &TavrinFrame::SetWidth, &TavrinFrame::GetWidth, pb_width},
                    SizeCase{"Height", &TavrinFrame::SetHeight, &TavrinFrame::GetHeight,
                             pb_height}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(FrameContract, SetUVWMeshPicksTheCopy) {
    INode* copy =
        core()->CreateObjectNode(NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    frame->SetUVWMesh(0, copy);
    EXPECT_EQ(block->GetINode(pb_uvwmesh), copy);
}

TEST_F(FrameContract, GetUVWsAndGetMatIDsReadThePickedCopy) {
    // The three sizes differ, so a mix-up of axes would change the expected coordinates below.
    frame->SetWidth(0, 2.0f);
    frame->SetLength(0, 4.0f);
    frame->SetHeight(0, 1.0f);
    INode* copy = core()->CreateObjectNode(
        NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {{0, 1, 2}}, {MtlID(5)}));
    frame->SetUVWMesh(0, copy);

    UVWLists lists;
    Tab<Point3>& uvws = lists.verts;
    Tab<UVWFace>& faces = lists.faces;
    frame->GetUVWs(uvws, faces, frameNode->GetObjTMAfterWSM(0), 0);
    ASSERT_EQ(uvws.Count(), 3);
    ASSERT_EQ(faces.Count(), 1);
    // Positions are divided by the frame's size and, across width and length, moved by a half so
    // that the frame's centre maps to 0.5. Here x = 1 over width 2 gives 0.5 + 0.5 = 1, and y = 0
    // gives 0.5. The next vertex has y = 2 over length 4, again 0.5 + 0.5 = 1. The third
    // coordinate has no such shift: z = 0 stays 0.
    EXPECT_EQ(uvws[1], Point3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(uvws[2], Point3(0.5f, 1.0f, 0.0f));
    EXPECT_EQ(faces[0].degree, 3);
    // The material ID comes back as it was set on the mesh, with no offset of one.
    EXPECT_EQ(faces[0].matID, 5);
    EXPECT_EQ(std::vector<int>(faces[0].indices, faces[0].indices + 3),
              (std::vector<int>{0, 1, 2}));

    Tab<int> matIDs;
    frame->GetMatIDs(matIDs, 0);
    ASSERT_EQ(matIDs.Count(), 1);
    EXPECT_EQ(matIDs[0], 5);
    matIDs.Init();
}

TEST_F(FrameContract, SetHighlightTellsTheDependents) {
    // The counter must exist before the calls it counts. It leaves scope at the end of the test
    // and so lets go of the frame before the fixture is torn down.
    ChangeCounter counter(frame);
    frame->SetHighlight(1);
    frame->SetHighlight(0);
    // Turning the highlight on and turning it off each send one change message, which makes two.
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(frame->GetLength(0), 0.0f) << "the sizes are left alone";
}

TEST_F(FrameContract, FrameOfTakesFramesOnly) {
    EXPECT_EQ(FrameOf(frame), frame);
    EXPECT_EQ(FrameOf(nullptr), nullptr);
    Object* mesh = NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(FrameOf(mesh), nullptr);
    // This mesh was never given a node, so the test has to delete it itself.
    mesh->DeleteThis();
}

}  // namespace
