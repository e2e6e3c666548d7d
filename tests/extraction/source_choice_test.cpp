/*
 * Checks what the extraction makes of each kind of picked object. A polygon mesh gives one record
 * per polygon, a patch object one four-cornered record per patch, and a triangle mesh or
 * convertible primitive one per triangle. Material IDs come from a separate call that counts
 * triangles, so for polygons and patches the two results differ in length. Sources that cannot be
 * read must leave the caller's lists untouched, which the last test shows with sentinel entries.
 */
#include <gtest/gtest.h>

#include "extraction_support.h"
#include "hostsdk/plane_object.h"
#include "hostsdk/shape_object.h"
#include "tests/support/case_name.h"

namespace {

using Indices = std::vector<int>;

// A geometric object that is none of the mesh kinds and converts to nothing.
class Unconvertible : public GeomObject {
public:
    Class_ID ClassID() override { return Class_ID(0x7e570001, 1); }
    // Evaluates to itself, so the node does yield an object and the case turns on the missing
    // conversion, not on an empty evaluation.
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
};

class SourceChoice : public FrameScene {
protected:
    // The base goes first because SetSize needs the frame it creates. With every size 4 and no
    // node moved, x and y map to value / 4 + 0.5 and z to value / 4.
    void SetUp() override {
        FrameScene::SetUp();
        SetSize(4, 4, 4);
    }
};

// Two quadrilaterals and a pentagon over eight vertices.
PolyObject* NewQuadsAndPentagon() {
    // The faces differ in degree and share corners. The ID 65535 is the largest unsigned 16-bit
    // value and would come back as -1 if it were read as signed.
    return NewPolyObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0),
                          Point3(2, 0, 0), Point3(2, 1, 0), Point3(3, 0, 0), Point3(3, 2, 0)},
                         {{0, 1, 2, 3}, {1, 4, 5, 2}, {4, 6, 7, 5, 2}}, {2, 0, 65535});
}

TEST_F(SourceChoice, APolygonMeshGivesItsPolygonsWithTheirCornerCounts) {
    Pick(NewQuadsAndPentagon());
    UVWLists lists;
    Extract(lists);
    EXPECT_EQ(lists.verts.Count(), 8);
    ASSERT_EQ(lists.faces.Count(), 3);
    const Indices expected[3] = {{0, 1, 2, 3}, {1, 4, 5, 2}, {4, 6, 7, 5, 2}};
    const int mats[3] = {2, 0, 65535};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(lists.faces[j].degree, static_cast<int>(expected[j].size())) << j;
        EXPECT_EQ(IndicesOf(lists, j), expected[j]) << j;
        EXPECT_EQ(lists.faces[j].matID, mats[j]) << j;
    }
    // (3, 2, 0) / 4 + 0.5
    EXPECT_EQ(lists.verts[7], Point3(1.25f, 1.0f, 0));
}

TEST_F(SourceChoice, MaterialIdsOfAPolygonMeshCountTheTrianglesOfItsFan) {
    // A polygon of n corners fans into n - 2 triangles and repeats its ID that often. Three
    // records thus stand against seven IDs, and the two lists cannot be paired by index.
    Pick(NewQuadsAndPentagon());
    // 2 + 2 + 3 triangles.
    EXPECT_EQ(MatIDs(), (Indices{2, 2, 0, 0, 65535, 65535, 65535}));
}

TEST_F(SourceChoice, APatchObjectGivesFourCornersPerPatchAndOnlyItsCornerVertices) {
    Pick(NewQuadAndTriPatchObject(6, 9));
    UVWLists lists;
    Extract(lists);
    // The 5 corners; none of the 21 handles and interiors.
    EXPECT_EQ(lists.verts.Count(), 5);
    ASSERT_EQ(lists.faces.Count(), 2);
    EXPECT_EQ(lists.faces[0].degree, 4);
    EXPECT_EQ(IndicesOf(lists, 0), (Indices{0, 1, 2, 3}));
    EXPECT_EQ(lists.faces[0].matID, 6);
    // The triangular patch's fourth slot still holds 3.
    EXPECT_EQ(lists.faces[1].degree, 4);
    EXPECT_EQ(IndicesOf(lists, 1), (Indices{1, 4, 2, 3}));
    EXPECT_EQ(lists.faces[1].matID, 9);
    // (4, 1, 1) / 4 + (0.5, 0.5, 0)
    EXPECT_EQ(lists.verts[4], Point3(1.5f, 0.75f, 0.25f));
    // Here the IDs follow the real shapes, two triangles for the quad patch and one for the
    // triangular patch, although both records have four corners.
    EXPECT_EQ(MatIDs(), (Indices{6, 6, 9}));
}

TEST_F(SourceChoice, ATriangleMeshGivesItsTriangles) {
    Pick(NewTriObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(1, 1, 0)},
                      {{{0, 1, 2}}, {{3, 2, 1}}}, {65535, 1}));
    UVWLists lists;
    Extract(lists);
    EXPECT_EQ(lists.verts.Count(), 4);
    ASSERT_EQ(lists.faces.Count(), 2);
    EXPECT_EQ(lists.faces[1].degree, 3);
    EXPECT_EQ(IndicesOf(lists, 0), (Indices{0, 1, 2}));
    // The second face runs against the vertex order, so sorted or rewound corners would show.
    EXPECT_EQ(IndicesOf(lists, 1), (Indices{3, 2, 1}));
    EXPECT_EQ(lists.faces[0].matID, 65535);
    EXPECT_EQ(MatIDs(), (Indices{65535, 1}));
}

TEST_F(SourceChoice, AConvertiblePrimitiveIsReadThroughATemporaryTriangleMesh) {
    PlaneObject* plane = new PlaneObject;
    plane->SetSize(4, 2);
    plane->SetSegments(2, 1);
    plane->SetMaterial(5);
    INode* node = Pick(plane);
    // Evaluating before the baseline keeps any blocks the first evaluation leaves behind out of
    // the comparison.
    node->EvalWorldState(0);

    const size_t before = HostHeapLiveBlocks();
    {
        UVWLists lists;
        Extract(lists);
        // 2 by 1 segments make a grid of 3 by 2 vertices, and each of the two cells splits into
        // two triangles: 6 vertices, 4 faces.
        EXPECT_EQ(lists.verts.Count(), 6);
        ASSERT_EQ(lists.faces.Count(), 4);
        EXPECT_EQ(lists.faces[0].degree, 3);
        EXPECT_EQ(IndicesOf(lists, 0), (Indices{0, 1, 4}));
        EXPECT_EQ(IndicesOf(lists, 3), (Indices{5, 4, 1}));
        EXPECT_EQ(lists.faces[2].matID, 5);
        // (-2, -1, 0) / 4 + 0.5
        EXPECT_EQ(lists.verts[0], Point3(0, 0.25f, 0));
        // The two lists and one index array per face: the temporary mesh is gone.
        EXPECT_EQ(HostHeapLiveBlocks(), before + 2 + 4);
    }
    EXPECT_EQ(HostHeapLiveBlocks(), before);
    EXPECT_EQ(MatIDs(), (Indices{5, 5, 5, 5}));
    // Reading the IDs must clean up as well; the vector that MatIDs returned is already gone.
    EXPECT_EQ(HostHeapLiveBlocks(), before);
    // The evaluated object itself is still the node's.
    EXPECT_EQ(node->GetObjectRef(), plane);
    EXPECT_EQ(node->EvalWorldState(0).obj, plane);
}

TEST_F(SourceChoice, AHiddenPickedNodeIsStillRead) {
    INode* node = Pick(NewTriObject({Point3(0, 0, 0)}, {}));
    node->SetHidden(1);
    UVWLists lists;
    Extract(lists);
    EXPECT_EQ(lists.verts.Count(), 1);
}

TEST_F(SourceChoice, AModelWithVerticesAndNoFacesGivesVerticesOnly) {
    Pick(NewPolyObject({Point3(0, 0, 0), Point3(4, 0, 0)}, {}));
    UVWLists lists;
    Extract(lists);
    EXPECT_EQ(lists.verts.Count(), 2);
    EXPECT_EQ(lists.faces.Count(), 0);
}

enum class Unusable { NoPickedNode, NodeWithoutObject, Shape, Helper, Unconvertible };

struct UnusableCase {
    const char* name;
    Unusable source;
};

const UnusableCase kUnusable[] = {
    {"no picked node", Unusable::NoPickedNode},
    {"a node without an object", Unusable::NodeWithoutObject},
    {"a shape", Unusable::Shape},
    {"a helper", Unusable::Helper},
    {"a geometric object that converts to nothing", Unusable::Unconvertible},
};

class SourceChoiceUnusable : public SourceChoice, public testing::WithParamInterface<UnusableCase> {
protected:
    void PickUnusable(Unusable source) {
        switch (source) {
            // Nothing to do: the test has cleared the pick before calling this.
            case Unusable::NoPickedNode:
                break;
            case Unusable::NodeWithoutObject:
                // Unlike the case above, this creates a node and picks it, but the node carries no
                // object.
                Pick(nullptr);
                break;
            case Unusable::Shape: {
                SplineShape* shape = new SplineShape;
                const Point3 knots[2] = {Point3(0, 0, 0), Point3(1, 0, 0)};
                shape->knots.Append(2, knots);
                Pick(shape);
                break;
            }
            case Unusable::Helper:
                // A second frame object stands in for the helper, separate from the frame that
                // does the extracting.
                Pick(static_cast<Object*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID)));
                break;
            case Unusable::Unconvertible:
                Pick(new Unconvertible);
                break;
        }
    }
};

// Each leaves the lists exactly as they were passed: here one sentinel entry each.
TEST_P(SourceChoiceUnusable, LeavesTheListsAsPassed) {
    frame->SetUVWMesh(0, nullptr);
    PickUnusable(GetParam().source);

    // Counted before the sentinels are added, so the last check covers the storage of all three
    // lists.
    const size_t before = HostHeapLiveBlocks();
    UVWLists lists;
    const Point3 sentinel(7, 8, 9);
    lists.verts.Append(1, &sentinel);
    // With null indices the record owns no array, and any array written into it by mistake would
    // show.
    const UVWFace face{3, 42, nullptr};
    lists.faces.Append(1, &face);
    Extract(lists);
    ASSERT_EQ(lists.verts.Count(), 1);
    EXPECT_EQ(lists.verts[0], sentinel);
    ASSERT_EQ(lists.faces.Count(), 1);
    EXPECT_EQ(lists.faces[0].matID, 42);
    EXPECT_EQ(lists.faces[0].indices, nullptr);

    Tab<int> ids;
    const int id = 13;
    ids.Append(1, &id);
    frame->GetMatIDs(ids, 0);
    ASSERT_EQ(ids.Count(), 1);
    EXPECT_EQ(ids[0], 13);
    // Both ids and lists are still in scope at the final count, so each has to be emptied by hand
    // first.
    ids.Init();
    lists.Release();
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceChoiceUnusable, testing::ValuesIn(kUnusable), ByCaseName());

}  // namespace
