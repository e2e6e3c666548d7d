#include <gtest/gtest.h>

#include <cmath>

#include "extraction_support.h"
#include "tests/support/case_name.h"

namespace {

// The frame node turned 90 degrees about z, scaled by 2 and moved to (10, 20, 5): frame
// coordinates l land at world (10 - 2 l.y, 20 + 2 l.x, 5 + 2 l.z). Its inverse, exact in
// floats, has rows (0, -0.5, 0), (0.5, 0, 0), (0, 0, 0.5) and translation (-10, 5, -2.5), so
// q = (w.y / 2 - 10, 5 - w.x / 2, w.z / 2 - 2.5) for a world point w.
const Matrix3 kFrameTM(Point3(0, 2, 0), Point3(-2, 0, 0), Point3(0, 0, 2), Point3(10, 20, 5));

struct VertexCase {
    Point3 p;    // in the picked object's coordinates
    Point3 uvw;  // worked out by hand, 32-bit float at every step
};

struct FrameSpaceCase {
    const char* name;
    float width, length, height;
    Point3 nodeMove, offsetPos;
    std::vector<VertexCase> vertices;
};

class FrameSpace : public FrameScene {};

const FrameSpaceCase kFrameSpaceCases[] = {
    {"dyadic sizes",
     8,
     16,
     4,
     Point3(3, 4, 1),
     Point3(1, 2, 0),
     {
         // Object transform: a move by (1, 2, 0) + (3, 4, 1) = (4, 6, 1).
         // p (2, -2, 3) -> w (6, 4, 4) -> q (2 - 10, 5 - 3, 2 - 2.5) = (-8, 2, -0.5)
         // -> U = -8 / 8 + 0.5 = -0.5, V = 2 / 16 + 0.5 = 0.625, W = -0.5 / 4 = -0.125.
         {Point3(2, -2, 3), Point3(-0.5f, 0.625f, -0.125f)},
         // p (6, 14, 4) -> w (10, 20, 5), the frame's origin -> (0.5, 0.5, 0).
         {Point3(6, 14, 4), Point3(0.5f, 0.5f, 0.0f)},
         // p (-10, 22, 4) -> w (-6, 28, 5) -> q (4, 8, 0), the corner -> (1, 1, 0).
         {Point3(-10, 22, 4), Point3(1.0f, 1.0f, 0.0f)},
     }},
    {"rounded steps",
     3,
     6,
     0.0002f,
     Point3(0.1f, 0.2f, 0.3f),
     Point3(0.7f, 0, 0),
     {
         // Object translation: 0.7f + 0.1f = 0.800000012f, then 0.200000003f, 0.300000012f.
         // p (0.3f, 0.6f, 0.1f) -> w (1.10000002f, 0.800000012f, 0.400000006f)
         // -> q (0.400000006f - 10 = -9.60000038f, 5 - 0.550000012f = 4.44999981f,
         //       0.200000003f - 2.5 = -2.29999995f)
         // -> U = -3.20000005f + 0.5 = -2.70000005f, V = 0.741666615f + 0.5 = 1.24166656f,
         //    W = -2.29999995f / 0.0002f = -11500.
         // One combined matrix would round q.x to -9.59999943f and U to -2.69999981f.
         {Point3(0.3f, 0.6f, 0.1f), Point3(-2.70000005f, 1.24166656f, -11500.0f)},
         // p (1.7f, -0.4f, 2.2f) -> w (2.5, -0.200000003f, 2.5)
         // -> q (-0.100000001f - 10 = -10.1000004f, 5 - 1.25 = 3.75, 1.25 - 2.5 = -1.25)
         // -> U = -3.36666679f + 0.5 = -2.86666679f, V = 0.625 + 0.5 = 1.125,
         //    W = -1.25 / 0.0002f = -6250.
         // One combined matrix would give q.z = -1.24999988f and W = -6249.99951f.
         {Point3(1.7f, -0.4f, 2.2f), Point3(-2.86666679f, 1.125f, -6250.0f)},
     }},
};

class FrameSpaceOf : public FrameSpace, public testing::WithParamInterface<FrameSpaceCase> {};

TEST_P(FrameSpaceOf, EveryVertexGoesThroughWorldSpaceIntoTheFrameExactly) {
    const FrameSpaceCase& c = GetParam();
    std::vector<Point3> points;
    for (const VertexCase& v : c.vertices) points.push_back(v.p);
    INode* picked = Pick(NewPolyObject(points, {}));
    Matrix3 tm = TransMatrix(c.nodeMove);
    picked->SetNodeTM(0, tm);
    picked->SetObjOffsetPos(c.offsetPos);
    Matrix3 frameTM = kFrameTM;
    frameNode->SetNodeTM(0, frameTM);
    SetSize(c.width, c.length, c.height);

    UVWLists lists;
    Extract(lists);
    ASSERT_EQ(lists.verts.Count(), static_cast<int>(c.vertices.size()));
    for (size_t i = 0; i < c.vertices.size(); ++i) {
        EXPECT_EQ(lists.verts[int(i)].x, c.vertices[i].uvw.x) << i;
        EXPECT_EQ(lists.verts[int(i)].y, c.vertices[i].uvw.y) << i;
        EXPECT_EQ(lists.verts[int(i)].z, c.vertices[i].uvw.z) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameSpaceOf, testing::ValuesIn(kFrameSpaceCases), ByCaseName());

struct SizeCase {
    const char* name;
    float width, length, height;
    Point3 uvw;
};

// The vertex sits at (2, 4, 1) in the frame's coordinates.
const SizeCase kSizes[] = {
    {"all sizes", 4, 8, 2, Point3(1, 1, 0.5f)},
    {"no width", 0, 8, 2, Point3(0.5f, 1, 0.5f)},
    {"no length", 4, 0, 2, Point3(1, 0.5f, 0.5f)},
    {"no size", 0, 0, 0, Point3(0.5f, 0.5f, 0)},
    {"a ten thousandth", 0.0001f, 0.0001f, 0.0001f, Point3(0.5f, 0.5f, 0)},
    {"minus a ten thousandth", -0.0001f, -0.0001f, -0.0001f, Point3(0.5f, 0.5f, 0)},
    // 2 / 0.0002f = 10000, 4 / 0.0002f = 20000, 1 / 0.0002f = 5000 after rounding.
    {"two ten thousandths", 0.0002f, 0.0002f, 0.0002f, Point3(10000.5f, 20000.5f, 5000)},
    // A negative height is outside the block's range: held at 0, it does not divide.
    {"a negative height", 4, 8, -4, Point3(1, 1, 0)},
};

class FrameSpaceSize : public FrameSpace, public testing::WithParamInterface<SizeCase> {};

TEST_P(FrameSpaceSize, AtMostATenThousandthDoesNotDivide) {
    const SizeCase& c = GetParam();
    Pick(NewPolyObject({Point3(2, 4, 1)}, {}));
    SetSize(c.width, c.length, c.height);
    UVWLists lists;
    Extract(lists);
    ASSERT_EQ(lists.verts.Count(), 1);
    const Point3 uvw = lists.verts[0];
    EXPECT_EQ(uvw, c.uvw);
    EXPECT_TRUE(std::isfinite(uvw.x) && std::isfinite(uvw.y) && std::isfinite(uvw.z));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameSpaceSize, testing::ValuesIn(kSizes), ByCaseName());

struct MoveCase {
    const char* name;
    Point3 pickedMove, frameMove;
    Point3 uvw;
};

const MoveCase kMoves[] = {
    {"neither moved", Point3(0, 0, 0), Point3(0, 0, 0), Point3(0.5f, 0.5f, 0)},
    // 1 / 4 + 0.5, 2 / 8 + 0.5, 1 / 2
    {"picked node moved", Point3(1, 2, 1), Point3(0, 0, 0), Point3(0.75f, 0.75f, 0.5f)},
    {"both moved alike", Point3(1, 2, 1), Point3(1, 2, 1), Point3(0.5f, 0.5f, 0)},
    {"frame node moved", Point3(0, 0, 0), Point3(-2, 0, 0), Point3(1, 0.5f, 0)},
};

class FrameSpaceMove : public FrameSpace, public testing::WithParamInterface<MoveCase> {};

TEST_P(FrameSpaceMove, MovingEitherNodeMovesTheMapping) {
    const MoveCase& c = GetParam();
    SetSize(4, 8, 2);
    INode* picked = Pick(NewTriObject({Point3(0, 0, 0)}, {}));
    Matrix3 pickedTM = TransMatrix(c.pickedMove);
    picked->SetNodeTM(0, pickedTM);
    Matrix3 frameTM = TransMatrix(c.frameMove);
    frameNode->SetNodeTM(0, frameTM);
    UVWLists lists;
    Extract(lists);
    ASSERT_EQ(lists.verts.Count(), 1);
    EXPECT_EQ(lists.verts[0], c.uvw);
}

INSTANTIATE_TEST_SUITE_P(Moves, FrameSpaceMove, testing::ValuesIn(kMoves), ByCaseName());

TEST_F(FrameSpace, AnimatedSizesAreReadAtTheGivenTime) {
    Pick(NewTriObject({Point3(2, 0, 0)}, {}));
    SetSize(4, 8, 2);
    core()->SetAnimateMode(TRUE);
    frame->SetWidth(100, 8);
    core()->SetAnimateMode(FALSE);
    UVWLists at0, at100;
    Extract(at0, 0);
    Extract(at100, 100);
    EXPECT_EQ(at0.verts[0].x, 1.0f);     // 2 / 4 + 0.5
    EXPECT_EQ(at100.verts[0].x, 0.75f);  // 2 / 8 + 0.5
}

}  // namespace
