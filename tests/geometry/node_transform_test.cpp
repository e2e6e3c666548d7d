/*
 * Checks how a scene node combines its own transform with the object offset, a separate scale,
 * rotation and position. The fixtures build on one another: the first makes a node holding an
 * empty triangle object, the second adds a translation and an offset, and the third runs points
 * through the result. Points are row vectors, so in a product the leftmost transform acts first.
 */
#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "tests/support/scene_fixture.h"

namespace {

// 90 degrees about z, from rows: x goes to y, y to -x.
const Matrix3 kQuarterTurnZ(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(0, 0, 0));

class NodeTransform : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        node = core()->CreateObjectNode(CreateNewTriObject());
    }
    INode* node = nullptr;
};

// The node moved by (10, 20, 30); its object offset scales by 2, turns a quarter about z and
// moves by (1, 2, 3).
class NodeWithAnOffset : public NodeTransform {
protected:
    // The base SetUp has to run first, since it creates the node changed below.
    void SetUp() override {
        NodeTransform::SetUp();
        Matrix3 tm = TransMatrix(Point3(10, 20, 30));
        node->SetNodeTM(0, tm);
        node->SetObjOffsetScale(Point3(2, 2, 2));
        // The offset's parts are set separately and read back separately; GetObjectTM applies
        // scale, then rotation, then position.
        node->SetObjOffsetRot(kQuarterTurnZ);
        node->SetObjOffsetPos(Point3(1, 2, 3));
    }
};

TEST_F(NodeWithAnOffset, KeepsTheOffsetApartFromTheNodeTransform) {
    EXPECT_EQ(node->GetObjTMAfterWSM(0), node->GetObjectTM(0));
    EXPECT_EQ(node->GetNodeTM(0), TransMatrix(Point3(10, 20, 30)));
    EXPECT_EQ(node->GetObjOffsetPos(), Point3(1, 2, 3));
    EXPECT_EQ(node->GetObjOffsetScale(), Point3(2, 2, 2));
    EXPECT_EQ(node->GetObjOffsetRot(), kQuarterTurnZ);
}

struct OffsetCase {
    const char* name;
    Point3 p, world;
};

// p scaled by 2, turned (x, y) -> (-y, x), moved by (1, 2, 3), then by (10, 20, 30).
const OffsetCase kOffsetPoints[] = {
    {"origin", Point3(0, 0, 0), Point3(11, 22, 33)},
    {"x", Point3(1, 0, 0), Point3(11, 24, 33)},  // (2,0,0) -> (0,2,0)
    {"y", Point3(0, 1, 0), Point3(9, 22, 33)},   // (0,2,0) -> (-2,0,0)
    {"z", Point3(0, 0, 1), Point3(11, 22, 35)},  // (0,0,2)
};

// Adds the parameter to an ordinary fixture, so the points share the node setup of the plain test.
class ObjectTransformOfAPoint : public NodeWithAnOffset,
                                public testing::WithParamInterface<OffsetCase> {};

TEST_P(ObjectTransformOfAPoint, AppliesTheOffsetThenTheNodeTransform) {
    EXPECT_EQ(GetParam().p * node->GetObjectTM(0), GetParam().world);
}

INSTANTIATE_TEST_SUITE_P(Points, ObjectTransformOfAPoint, testing::ValuesIn(kOffsetPoints),
                         ByCaseName());

TEST_F(NodeTransform, WithoutAnOffsetTheObjectTransformIsTheNodeTransform) {
    // Rotation, a scale of 2 and translation all sit in the node transform, so an offset wrongly
    // applied to any of them would show.
    Matrix3 tm(Point3(0, 2, 0), Point3(-2, 0, 0), Point3(0, 0, 2), Point3(10, 20, 5));
    node->SetNodeTM(0, tm);
    EXPECT_EQ(node->GetObjectTM(0), tm);
    EXPECT_EQ(node->GetObjTMAfterWSM(0), tm);
}

TEST_F(NodeTransform, TheOffsetRotationKeepsNoTranslation) {
    Matrix3 turned = kQuarterTurnZ;
    // Only the rotation rows may be kept; a leftover (5, 5, 5) would shift the object in addition
    // to the offset position.
    turned.SetTrans(Point3(5, 5, 5));
    node->SetObjOffsetRot(turned);
    EXPECT_EQ(node->GetObjOffsetRot(), kQuarterTurnZ);
}

}  // namespace
