#include <gtest/gtest.h>

#include "tests/support/scene_fixture.h"

namespace {

// A geometric object that counts its evaluations and answers a validity it is given.
class CountingObject : public GeomObject {
public:
    ObjectState Eval(TimeValue) override {
        ++evaluations;
        // The state points back at this object, so a test can tell by comparing pointers that the
        // node gave the object itself.
        return ObjectState(this);
    }
    Interval ObjectValidity(TimeValue) override { return validity; }
    void Change() { NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE); }

    int evaluations = 0;
    Interval validity = FOREVER;
};

// A triangle mesh that counts the live instances of its class.
class CountedTri : public TriObject {
public:
    CountedTri() { ++live; }
    ~CountedTri() override { --live; }
    static int live;
};
int CountedTri::live = 0;

// An object whose state is a new object at each evaluation, as a procedural object's may be:
// the node owns what Eval gives.
class GeneratingObject : public GeomObject {
public:
    ObjectState Eval(TimeValue) override { return ObjectState(new CountedTri); }
    void Change() { NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE); }
};

class WorldState : public SceneTest {};

TEST_F(WorldState, TheStateIsCachedWhileItIsValid) {
    CountingObject* obj = new CountingObject;
    // Both ends count as valid: times 0, 5 and 10 share one evaluation, and 11 is the first to
    // need a second.
    obj->validity = Interval(0, 10);
    INode* node = core()->CreateObjectNode(obj);

    EXPECT_EQ(node->EvalWorldState(0).obj, obj);
    EXPECT_EQ(node->EvalWorldState(5).obj, obj);
    EXPECT_EQ(node->EvalWorldState(10).obj, obj);
    EXPECT_EQ(obj->evaluations, 1);
    node->EvalWorldState(11);
    EXPECT_EQ(obj->evaluations, 2);
}

TEST_F(WorldState, AChangeOfTheObjectOrANewObjectEvaluatesAgain) {
    CountingObject* obj = new CountingObject;
    INode* node = core()->CreateObjectNode(obj);
    node->EvalWorldState(0);
    // The validity is FOREVER here, so even a distant time reuses the state made at 0.
    node->EvalWorldState(100);
    EXPECT_EQ(obj->evaluations, 1);
    obj->Change();
    node->EvalWorldState(0);
    EXPECT_EQ(obj->evaluations, 2);

    // Moving the node changes no object state.
    Matrix3 tm = TransMatrix(Point3(1, 2, 3));
    node->SetNodeTM(0, tm);
    node->SetObjOffsetPos(Point3(1, 0, 0));
    node->EvalWorldState(0);
    EXPECT_EQ(obj->evaluations, 2);

    CountingObject* other = new CountingObject;
    node->SetObjectRef(other);
    EXPECT_EQ(node->EvalWorldState(0).obj, other);
    EXPECT_EQ(other->evaluations, 1);
}

TEST_F(WorldState, AHiddenNodeIsEvaluatedOnlyWhenHiddenNodesAreIncluded) {
    CountingObject* obj = new CountingObject;
    INode* node = core()->CreateObjectNode(obj);
    node->SetHidden(1);
    EXPECT_EQ(node->EvalWorldState(0, FALSE).obj, nullptr);
    EXPECT_EQ(obj->evaluations, 0);
    EXPECT_EQ(node->EvalWorldState(0, TRUE).obj, obj);
    node->SetHidden(0);
    EXPECT_EQ(node->EvalWorldState(0, FALSE).obj, obj);
}

TEST_F(WorldState, ANodeWithoutAnObjectHasAnEmptyState) {
    INode* node = core()->CreateObjectNode(nullptr);
    EXPECT_EQ(node->EvalWorldState(0).obj, nullptr);
    CountingObject* obj = new CountingObject;
    node->SetObjectRef(obj);
    EXPECT_EQ(node->EvalWorldState(0).obj, obj);
    core()->DeleteNode(node);
}

TEST_F(WorldState, TheNodeFreesAStateObjectOfItsOwnWhenTheStateGoesStale) {
    GeneratingObject* obj = new GeneratingObject;
    INode* node = core()->CreateObjectNode(obj);
    // Creating the node must evaluate nothing. The count is static and shared by the tests of this
    // file, so one left over would spoil the numbers below.
    ASSERT_EQ(CountedTri::live, 0);

    Object* first = node->EvalWorldState(0).obj;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, obj);
    EXPECT_EQ(node->EvalWorldState(0).obj, first);
    EXPECT_EQ(CountedTri::live, 1);

    obj->Change();
    // The change message itself frees the mesh, before any new evaluation, so first must not be
    // dereferenced from here on.
    EXPECT_EQ(CountedTri::live, 0);
    node->EvalWorldState(0);
    EXPECT_EQ(CountedTri::live, 1);

    core()->DeleteNode(node);
    EXPECT_EQ(CountedTri::live, 0);
}

TEST_F(WorldState, TheBaseObjectItselfIsNeverFreedByTheNode) {
    const size_t before = HostHeapLiveBlocks();
    TriObject* tri = CreateNewTriObject();
    tri->mesh.setNumVerts(3);
    INode* node = core()->CreateObjectNode(tri);
    // Taken once the node and object exist, so that the later comparison covers only what
    // evaluation and the change message allocate or free.
    const size_t withNode = HostHeapLiveBlocks();
    node->EvalWorldState(0);
    tri->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
    EXPECT_EQ(node->EvalWorldState(0).obj, tri);
    EXPECT_EQ(HostHeapLiveBlocks(), withNode);
    EXPECT_EQ(tri->mesh.getNumVerts(), 3);
    // The object goes with its node: the heap returns to the count taken before either was made.
    core()->DeleteNode(node);
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

}  // namespace
