/*
 * Puts the modifier on a node's stack and lets EvalWorldState run it, then compares map channel 1
 * of the evaluated object with UVWs and corners worked out from the picked mesh. MapNode builds
 * the scene around the fixture's frame, and ReadChannelOne turns a triangle, polygon or patch
 * result into the same two vectors. The scene has to be complete before the first evaluation;
 * edits come after it, so that a second evaluation shows whether they were noticed. The remaining
 * tests look at animated time, at the validity of the result and at the mismatch box.
 */
#include <gtest/gtest.h>

#include <functional>

#include "map_channel_fixture.h"
#include "tests/support/case_name.h"

// The modifier on a node's stack, evaluated by the host through both plug-ins.

namespace {

using automation::ModalAnswer;
using automation::ModalResponder;

class MapChannelPipeline : public MapChannelTest {
protected:
    // A mapped node whose stack holds the modifier, picking a frame whose picked mesh is `picked`.
    INode* MapNode(Object* picked, Object* base) {
        // Kept in the fixture because the edit and animate functions of the tables below receive
        // this node. It is null until MapNode has run, so they have to be called after it.
        pickedNode = PickMesh(picked);
        UseMapChannel(1);
        INode* node = core()->CreateObjectNode(base);
        node->AddModifier(mod);
        EXPECT_EQ(node->GetModifier(0), mod);
        return node;
    }

    INode* pickedNode = nullptr;
};

// Holds functions that make the objects rather than the objects themselves: the table is
// initialised before any test's SetUp has run, and each test needs objects of its own.
struct KindCase {
    const char* name;
    Object* (*picked)();
    Object* (*base)();
    const std::vector<Corners>& (*corners)();
};

// Map channel 1 of an evaluated object: its UVWs and each face's corners.
void ReadChannelOne(Object* obj, std::vector<Point3>& uvws, std::vector<Corners>& faces) {
    // Faces are appended in each branch, so a caller that reuses its vector must clear it first.
    // An object of none of the three kinds leaves both vectors as they were.
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& m = static_cast<TriObject*>(obj)->mesh;
        // With the channel off both vectors stay empty, and the caller's comparison with the
        // expected UVWs fails instead of reading arrays that are not there.
        if (!m.mapSupport(1)) return;
        uvws.assign(m.mapVerts(1), m.mapVerts(1) + m.getNumMapVerts(1));
        for (int j = 0; j < m.getNumMapFaces(1); ++j)
            faces.push_back(TVFaceCorners(m.mapFaces(1)[j]));
    } else if (obj->IsSubClassOf(polyObjectClassID)) {
        MNMesh& m = static_cast<PolyObject*>(obj)->mm;
        // Map 1 exists only from a map count of 2 upwards, and a dead map counts as absent too;
        // the order of the two tests keeps M(1) from being asked for too early.
        if (m.MNum() < 2 || m.M(1)->GetFlag(MN_DEAD)) return;
        uvws.assign(m.M(1)->v, m.M(1)->v + m.M(1)->VNum());
        for (int j = 0; j < m.M(1)->FNum(); ++j) faces.push_back(MapFaceCorners(*m.M(1)->F(j)));
    } else if (obj->IsSubClassOf(patchObjectClassID)) {
        PatchMesh& m = static_cast<PatchObject*>(obj)->patch;
        for (int i = 0; i < m.getNumMapVerts(1); ++i) uvws.push_back(m.mapVerts(1)[i].p);
        // Four corners are taken even from a triangular patch, so its unused fourth one is
        // compared as well: the second patch reads {1, 4, 2, 5}.
        for (int j = 0; j < m.getNumPatches() && m.getMapSupport(1); ++j)
            faces.push_back(Corners(m.mapPatches(1)[j].tv, m.mapPatches(1)[j].tv + 4));
    }
}

// Picked and base object of a row agree in face count, and for polygons also in corners per face
// (4, 3 and 5), so no row runs into a mismatch. The casts give each lambda the exact return type
// its function pointer needs.
const KindCase kKinds[] = {
    {"triangle mesh", [] { return static_cast<Object*>(PickedTriangles()); },
     [] { return static_cast<Object*>(TargetTriangles()); }, TriangleCorners},
    {"polygon mesh", [] { return static_cast<Object*>(PickedPolygons()); },
     [] { return static_cast<Object*>(TargetPolygons()); }, PolygonCorners},
    {"patch object", [] { return static_cast<Object*>(PickedPatches()); },
     [] { return static_cast<Object*>(TargetPatches()); }, PatchCorners},
};

class MapChannelPipelineKind : public MapChannelPipeline,
                               public testing::WithParamInterface<KindCase> {};

TEST_P(MapChannelPipelineKind, EvaluationMapsACopyAndLeavesTheBaseObjectAlone) {
    const KindCase& kind = GetParam();
    Object* base = kind.base();
    // Taken before the modifier is on the stack, to show at the end that evaluation wrote to a
    // copy and not to the base.
    const std::string baseBefore = DumpChannels(base);
    INode* node = MapNode(kind.picked(), base);

    Object* evaluated = node->EvalWorldState(0).obj;

    ASSERT_NE(evaluated, nullptr);
    EXPECT_NE(evaluated, base);
    EXPECT_EQ(evaluated->ClassID(), base->ClassID());
    std::vector<Point3> uvws;
    std::vector<Corners> faces;
    ReadChannelOne(evaluated, uvws, faces);
    ExpectUVWs(uvws.data(), static_cast<int>(uvws.size()), UnitFrameUVWs(PickedPositions()));
    std::vector<Corners> expected;
    // Triangle records have three corners already, so FirstThree returns them unchanged; polygon
    // and patch records are compared whole.
    for (const Corners& c : kind.corners())
        expected.push_back(base->IsSubClassOf(triObjectClassID) ? FirstThree(c) : c);
    EXPECT_EQ(faces, expected);
    EXPECT_EQ(DumpChannels(base), baseBefore);

    // The node gives up this reference before it is deleted. The modifier has to outlive the node,
    // because TearDown still calls DeleteMe on it.
    node->ReplaceReference(1, nullptr, FALSE);
    core()->DeleteNode(node);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MapChannelPipelineKind, testing::ValuesIn(kKinds), ByCaseName());

// Pairs a change to the scene with the UVW that a picked position must have after it.
struct EditCase {
    const char* name;
    std::function<void(TavrinFrame* frame, INode* frameNode, INode* pickedNode)> edit;
    std::function<Point3(const Point3& p)> uvw;
};

class MapChannelEdit : public MapChannelPipeline, public testing::WithParamInterface<EditCase> {};

// Each edit reaches the mapped node through the change notifications of what its modifier
// depends on: the next evaluation maps again.
TEST_P(MapChannelEdit, ChangesTheChannelAtTheNextEvaluation) {
    INode* node = MapNode(PickedTriangles(), TargetTriangles());
    std::vector<Point3> before, after;
    std::vector<Corners> faces;
    ReadChannelOne(node->EvalWorldState(0).obj, before, faces);
    // Checks the unedited mapping first, so that a difference found later can only come from the
    // edit.
    ExpectUVWs(before.data(), static_cast<int>(before.size()), UnitFrameUVWs(PickedPositions()));

    GetParam().edit(frame, frameNode, pickedNode);
    // ReadChannelOne appends to faces; without this the corners of the first evaluation would
    // still be in front.
    faces.clear();
    ReadChannelOne(node->EvalWorldState(0).obj, after, faces);

    std::vector<Point3> expected;
    for (const Point3& p : PickedPositions()) expected.push_back(GetParam().uvw(p));
    ExpectUVWs(after.data(), static_cast<int>(after.size()), expected);
    EXPECT_EQ(faces, TriangleCorners());
}

// The expected UVW is x / width + 0.5, y / length + 0.5 and z / height, in the frame's space. With
// width 2, a point at x = 1 moves from 1.5 to 1 / 2 + 0.5 = 1.
const EditCase kEdits[] = {
    {"FrameWidth", [](TavrinFrame* f, INode*, INode*) { f->SetWidth(0, 2.0f); },
     [](const Point3& p) { return Point3(p.x / 2 + 0.5f, p.y + 0.5f, p.z); }},
    {"FrameLength", [](TavrinFrame* f, INode*, INode*) { f->SetLength(0, 4.0f); },
     [](const Point3& p) { return Point3(p.x + 0.5f, p.y / 4 + 0.5f, p.z); }},
    {"FrameHeight", [](TavrinFrame* f, INode*, INode*) { f->SetHeight(0, 2.0f); },
     [](const Point3& p) { return Point3(p.x + 0.5f, p.y + 0.5f, p.z / 2); }},
    {"PickedMeshNodeMoved",
     [](TavrinFrame*, INode*, INode* picked) {
         // Moving the picked mesh by 0.25 along x shifts its points within the frame: 0.5 + 0.25
         // gives the 0.75 below.
         Matrix3 tm = TransMatrix(Point3(0.25f, 0, 0));
         picked->SetNodeTM(0, tm);
     },
     [](const Point3& p) { return Point3(p.x + 0.75f, p.y + 0.5f, p.z); }},
    {"FrameNodeMoved",
     [](TavrinFrame*, INode* frameNode, INode*) {
         // Moving the frame instead has the opposite sign: its points fall back by 0.25 along y,
         // and 0.5 - 0.25 leaves 0.25.
         Matrix3 tm = TransMatrix(Point3(0, 0.25f, 0));
         frameNode->SetNodeTM(0, tm);
     },
     [](const Point3& p) { return Point3(p.x + 0.5f, p.y + 0.25f, p.z); }},
};

INSTANTIATE_TEST_SUITE_P(Edits, MapChannelEdit, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, and the table's names keep to that.
                             return std::string(info.param.name);
                         });

// The mapping follows the time: a frame whose width is keyed from 1 at time 0 to 2 at 3200
// maps each time with its own width, whichever time the node was evaluated at first.
class MapChannelTime : public MapChannelPipeline, public testing::WithParamInterface<bool> {};

TEST_P(MapChannelTime, TheChannelFollowsTheFramesAnimatedWidth) {
    // Animate mode is on just for this one call, so that the width gets a key at 3200 instead of a
    // new constant value.
    core()->SetAnimateMode(TRUE);
    frame->SetWidth(3200, 2.0f);
    core()->SetAnimateMode(FALSE);
    INode* node = MapNode(PickedTriangles(), TargetTriangles());
    const std::vector<Point3> atZero = UnitFrameUVWs(PickedPositions());
    std::vector<Point3> atEnd;
    for (const Point3& p : PickedPositions())
        atEnd.push_back(Point3(p.x / 2 + 0.5f, p.y + 0.5f, p.z));
    const bool zeroFirst = GetParam();
    // Both orders are run because a result kept from the first time must not be reused at the
    // second, whichever of the two came first.
    const TimeValue times[] = {zeroFirst ? 0 : 3200, zeroFirst ? 3200 : 0};

    for (TimeValue t : times) {
        SCOPED_TRACE(t);
        core()->SetTime(t);
        std::vector<Point3> uvws;
        std::vector<Corners> faces;
        ReadChannelOne(node->EvalWorldState(core()->GetTime()).obj, uvws, faces);
        const std::vector<Point3>& expected = t == 0 ? atZero : atEnd;
        ExpectUVWs(uvws.data(), static_cast<int>(uvws.size()), expected);
        EXPECT_EQ(faces, TriangleCorners());
    }
}

INSTANTIATE_TEST_SUITE_P(Scrub, MapChannelTime, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ZeroThenEnd" : "EndThenZero");
                         });

struct ValidityCase {
    const char* name;
    std::function<void(TavrinFrame* frame, INode* pickedNode)> animate;
    Interval atZero;  // the evaluated channel's validity at time 0
};

// googletest finds this by argument lookup when it prints a parameter; without it the struct would
// be shown as raw bytes.
void PrintTo(const ValidityCase& c, std::ostream* os) {
    *os << c.name;
}

class MapChannelValidity : public MapChannelPipeline,
                           public testing::WithParamInterface<ValidityCase> {};

// The channel is valid while everything the mapping of t was made from stays as it is.
TEST_P(MapChannelValidity, IsWhatTheMappingWasMadeFromHasInCommon) {
    INode* node = MapNode(PickedTriangles(), TargetTriangles());
    // Runs before the first evaluation, so the validity read below already takes the keys or the
    // shortened interval into account.
    GetParam().animate(frame, pickedNode);
    Object* evaluated = node->EvalWorldState(0).obj;
    ASSERT_NE(evaluated, nullptr);
    EXPECT_TRUE(TexmapValidityIs(evaluated, GetParam().atZero));
    std::vector<Point3> uvws;
    std::vector<Corners> faces;
    ReadChannelOne(evaluated, uvws, faces);
    EXPECT_EQ(faces, TriangleCorners()) << "the channel is written";
}

// With the width keyed at 0 and 3200 the value is constant up to 0 and changes after it, hence an
// interval ending at 0. Keys on both sides of 0 leave just that instant.
const ValidityCase kValidities[] = {
    {"NothingAnimated", [](TavrinFrame*, INode*) {}, FOREVER},
    {"FrameWidthKeyed",
     [](TavrinFrame* f, INode*) {
         GetCOREInterface()->SetAnimateMode(TRUE);
         f->SetWidth(3200, 2.0f);
         GetCOREInterface()->SetAnimateMode(FALSE);
     },
     Interval(TIME_NegInfinity, 0)},
    {"FrameHeightKeyedAround",
     [](TavrinFrame* f, INode*) {
         GetCOREInterface()->SetAnimateMode(TRUE);
         f->SetHeight(-100, 3.0f);
         f->SetHeight(100, 2.0f);
         GetCOREInterface()->SetAnimateMode(FALSE);
     },
     Interval(0, 0)},
    {"PickedCopyValidBriefly",
     [](TavrinFrame*, INode* picked) {
         auto* copy = static_cast<DeformableObject*>(picked->GetObjectRef());
         copy->SetChannelValidity(GEOM_CHAN_NUM, Interval(-20, 30));
         // Sent after the validity is set, so that what depends on the picked node learns that its
         // copy has changed.
         picked->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
     },
     Interval(-20, 30)},
};

INSTANTIATE_TEST_SUITE_P(Validities, MapChannelValidity, testing::ValuesIn(kValidities),
                         [](const testing::TestParamInfo<ValidityCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MapChannelPipeline, CornerMismatchShowsTheMessageOncePerEvaluation) {
    // Both sides have three faces, but the second has four corners here against three in the
    // picked mesh, so the corner check is what fails.
    INode* node =
        MapNode(PickedPolygons(), TargetPolygons({{1, 2, 3, 0}, {4, 2, 1, 0}, {6, 5, 4, 3, 0}}));
    ModalResponder responder;
    responder.Expect(ModalAnswer::Press(IDOK));

    Object* evaluated = node->EvalWorldState(0).obj;
    node->EvalWorldState(0);

    ASSERT_EQ(responder.Seen().size(), 1u)
        << "a second look at an unchanged node does not evaluate";
    ExpectMismatchBox(responder.Seen()[0]);
    EXPECT_EQ(DumpChannels(evaluated), DumpChannels(node->GetObjectRef()));

    // The new width makes the node evaluate again, so a second answer must be waiting before the
    // box appears.
    responder.Expect(ModalAnswer::Press(IDOK));
    frame->SetWidth(0, 2.0f);
    node->EvalWorldState(0);
    ASSERT_EQ(responder.Seen().size(), 2u);
    ExpectMismatchBox(responder.Seen()[1]);
}

}  // namespace
