/*
 * Checks what each kind of object says it can become and what the conversion to a triangle mesh
 * yields. A table-driven test covers the class queries and who owns the result; the others build
 * small polygon, patch and plane objects and compare the triangles corner by corner. The order of
 * faces and corners is part of what is checked, as are materials, edge visibility and map
 * channels. The last test checks that changing a plane notifies whoever references it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "hostsdk/plane_object.h"
#include "hostsdk/shape_object.h"
#include "tests/support/case_name.h"
#include "tests/support/mesh_builders.h"

namespace {

// Host objects are freed through DeleteThis and not with delete. With this deleter a unique_ptr
// also frees them when an assertion leaves the test early.
struct ObjectDeleter {
    void operator()(Object* obj) const { obj->DeleteThis(); }
};
using ObjectPtr = std::unique_ptr<Object, ObjectDeleter>;

struct KindCase {
    const char* name;
    // A factory instead of an object, so each test run gets a fresh one and nothing is created
    // while the table is being initialised.
    Object* (*make)();
    bool tri, poly, patch;  // IsSubClassOf
    bool toTri;             // CanConvertToType(triObjectClassID)
    bool toTriIsSelf;       // ConvertToType gives the object itself
    bool deformable;        // CanConvertToType(defObjectClassID)
};

const KindCase kKinds[] = {
    {"tri", [] { return static_cast<Object*>(CreateNewTriObject()); }, true, false, false, true,
     true, true},
    {"poly", [] { return static_cast<Object*>(CreateEditablePolyObject()); }, false, true, false,
     true, false, true},
    {"patch", [] { return static_cast<Object*>(new PatchObject); }, false, false, true, true, false,
     true},
    {"plane", [] { return static_cast<Object*>(new PlaneObject); }, false, false, false, true,
     false, false},
    {"shape", [] { return static_cast<Object*>(new SplineShape); }, false, false, false, false,
     false, false},
};

class ConversionOfEachKind : public testing::TestWithParam<KindCase> {};

TEST_P(ConversionOfEachKind, AnswersItsClassTestsAndConvertsAsItSays) {
    const KindCase& c = GetParam();
    ObjectPtr obj(c.make());
    EXPECT_EQ(!!obj->IsSubClassOf(triObjectClassID), c.tri);
    EXPECT_EQ(!!obj->IsSubClassOf(polyObjectClassID), c.poly);
    EXPECT_EQ(!!obj->IsSubClassOf(patchObjectClassID), c.patch);
    EXPECT_EQ(!!obj->CanConvertToType(triObjectClassID), c.toTri);
    EXPECT_EQ(!!obj->CanConvertToType(defObjectClassID), c.deformable);
    EXPECT_EQ(obj->Eval(0).obj, obj.get());
    Object* converted = obj->ConvertToType(0, triObjectClassID);
    // A kind that denies the conversion must also return null when asked for it, so that the query
    // and the conversion agree.
    if (!c.toTri) {
        EXPECT_EQ(converted, nullptr);
        return;
    }
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->IsSubClassOf(triObjectClassID));
    EXPECT_EQ(converted == obj.get(), c.toTriIsSelf);
    // When the conversion returns the object itself, obj already owns it and a second deletion
    // would be an error. Any other result is a new object that has to be freed here.
    if (converted != obj.get()) converted->DeleteThis();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConversionOfEachKind, testing::ValuesIn(kKinds), ByCaseName());

// A quadrilateral, a pentagon and a triangle, each with a material of its own.
TEST(Conversion, PolygonsFanFromTheirFirstCornerInFaceOrder) {
    // A polygon with n corners fans into n - 2 triangles, so the three give 2 + 3 + 1 = 6. Their
    // materials are 3, 7 and 65535.
    ObjectPtr poly(
        NewPolyObject({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0),
                       Point3(2, 0, 0), Point3(3, 1, 0), Point3(2, 2, 0)},
                      {{0, 1, 2, 3}, {1, 4, 5, 6, 2}, {4, 5, 1}}, {3, 7, 65535}));
    // Polygon 1 is the pentagon, which becomes triangles 2 to 4. The smoothing group is checked on
    // triangle 3, in the middle of that fan.
    static_cast<PolyObject*>(poly.get())->mm.F(1)->smGroup = 4;
    ObjectPtr converted(poly->ConvertToType(0, triObjectClassID));
    const Mesh& mesh = static_cast<TriObject*>(converted.get())->mesh;

    struct Tri {
        int a, b, c, mat;
        int visA, visB, visC;
    };
    // Only edges of the original polygon stay visible. In the pentagon's middle triangle 1, 5, 6
    // the edge from 5 to 6 is real, while 1 to 5 and 6 to 1 are cuts made by the fan, hence 0, 1,
    // 0.
    const Tri expected[] = {
        {0, 1, 2, 3, 1, 1, 0}, {0, 2, 3, 3, 0, 1, 1}, {1, 4, 5, 7, 1, 1, 0},
        {1, 5, 6, 7, 0, 1, 0}, {1, 6, 2, 7, 0, 1, 1}, {4, 5, 1, 65535, 1, 1, 1},
    };
    ASSERT_EQ(mesh.numFaces, 6);
    ASSERT_EQ(mesh.numVerts, 7);
    EXPECT_EQ(mesh.verts[6], Point3(2, 2, 0));
    for (int t = 0; t < 6; ++t) {
        const Face& f = mesh.faces[t];
        const Tri& e = expected[t];
        EXPECT_EQ(f.v[0], unsigned(e.a)) << t;
        EXPECT_EQ(f.v[1], unsigned(e.b)) << t;
        EXPECT_EQ(f.v[2], unsigned(e.c)) << t;
        EXPECT_EQ(f.getMatID(), e.mat) << t;
        EXPECT_EQ(f.getEdgeVis(0), e.visA) << t;
        EXPECT_EQ(f.getEdgeVis(1), e.visB) << t;
        EXPECT_EQ(f.getEdgeVis(2), e.visC) << t;
    }
    EXPECT_EQ(mesh.faces[3].smGroup, 4u);
}

TEST(Conversion, MapChannelsInUseFanWithTheirPolygons) {
    ObjectPtr poly(NewPolyObject(
        {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)}, {{0, 1, 2, 3}}));
    MNMesh& mm = static_cast<PolyObject*>(poly.get())->mm;
    // Three maps means channels 0 to 2. Only channel 2 is brought to life below, by clearing its
    // dead flag.
    mm.SetMapNum(3);
    MNMap* map = mm.M(2);
    map->ClearFlag(MN_DEAD);
    map->setNumVerts(5);
    map->V(4) = UVVert(0.25f, 0.75f, 1);
    map->setNumFaces(1);
    // The map corners run 4, 3, 2, 1 where the geometry runs 0, 1, 2, 3. A conversion that reused
    // the geometry's indices would therefore fail; the right fan is 4, 3, 2 and 4, 2, 1.
    const int tv[4] = {4, 3, 2, 1};
    map->F(0)->MakePoly(4, tv);
    ObjectPtr converted(poly->ConvertToType(0, triObjectClassID));
    Mesh& mesh = static_cast<TriObject*>(converted.get())->mesh;

    // Channels 0 and 1 are dead: not carried.
    EXPECT_FALSE(mesh.mapSupport(0));
    EXPECT_FALSE(mesh.mapSupport(1));
    ASSERT_TRUE(mesh.mapSupport(2));
    ASSERT_EQ(mesh.getNumMapVerts(2), 5);
    EXPECT_EQ(mesh.mapVerts(2)[4], UVVert(0.25f, 0.75f, 1));
    ASSERT_EQ(mesh.getNumMapFaces(2), 2);
    const unsigned expected[2][3] = {{4, 3, 2}, {4, 2, 1}};
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.mapFaces(2)[t].t[c], expected[t][c]);
}

TEST(Conversion, PatchesBecomeTheTrianglesOfTheirCorners) {
    ObjectPtr patches(NewQuadAndTriPatchObject(6, 9));
    // Mapping is switched on before the conversion so that the mesh gets a map channel 1 to
    // compare.
    static_cast<PatchObject*>(patches.get())->patch.setMapSupport(1);
    ObjectPtr converted(patches->ConvertToType(0, triObjectClassID));
    Mesh& mesh = static_cast<TriObject*>(converted.get())->mesh;
    ASSERT_EQ(mesh.numVerts, 5);
    EXPECT_EQ(mesh.verts[4], Point3(4, 1, 1));
    // The quad patch with corners 0, 1, 2, 3 splits into the first two triangles and keeps
    // material 6 on both; the triangular patch gives the third with material 9.
    const unsigned expected[3][3] = {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}};
    const int mats[3] = {6, 6, 9};
    ASSERT_EQ(mesh.numFaces, 3);
    for (int t = 0; t < 3; ++t) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.faces[t].v[c], expected[t][c]) << t;
        EXPECT_EQ(mesh.faces[t].getMatID(), mats[t]) << t;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.mapFaces(1)[t].t[c], expected[t][c]) << t;
    }
    // The faces use map indices 0 to 4 only, yet the channel holds 26 vertices, so its count is
    // not tied to the mesh's 5 vertices.
    EXPECT_EQ(mesh.getNumMapVerts(1), 26);
}

TEST(Conversion, ThePlaneBuildsTwoTrianglesPerCellRowByRow) {
    PlaneObject plane;
    plane.SetSize(4, 2);
    plane.SetSegments(2, 1);
    plane.SetMaterial(3);
    ObjectPtr converted(plane.ConvertToType(0, triObjectClassID));
    Mesh& mesh = static_cast<TriObject*>(converted.get())->mesh;
    // Two segments by one give 3 * 2 = 6 vertices, centred on the origin: x runs -2, 0, 2 and y
    // runs -1, 1, with x changing fastest.
    const Point3 verts[6] = {Point3(-2, -1, 0), Point3(0, -1, 0), Point3(2, -1, 0),
                             Point3(-2, 1, 0),  Point3(0, 1, 0),  Point3(2, 1, 0)};
    ASSERT_EQ(mesh.numVerts, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.verts[i], verts[i]) << i;
    // The first cell has corners 0, 1, 4, 3 and splits into 0, 1, 4 and 4, 3, 0; the second is the
    // same shifted by one vertex.
    const unsigned faces[4][3] = {{0, 1, 4}, {4, 3, 0}, {1, 2, 5}, {5, 4, 1}};
    ASSERT_EQ(mesh.numFaces, 4);
    for (int t = 0; t < 4; ++t) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.faces[t].v[c], faces[t][c]) << t;
        EXPECT_EQ(mesh.faces[t].getMatID(), 3) << t;
    }
}

TEST(Conversion, ChangingThePlaneTellsItsDependents) {
    PlaneObject* plane = new PlaneObject;
    struct Listener : ReferenceMaker {
        int changes = 0;
        RefTargetHandle target = nullptr;
        int NumRefs() override { return 1; }
        RefTargetHandle GetReference(int) override { return target; }
        void SetReference(int, RefTargetHandle t) override { target = t; }
        RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID& part, RefMessage m) override {
            // Adds 1 only for a change message that names both geometry and topology. A setter
            // that reported just one of the two would leave the count short.
            changes += m == REFMSG_CHANGE && (part & PART_GEOM) && (part & PART_TOPO);
            return REF_SUCCEED;
        }
    } listener;
    listener.ReplaceReference(0, plane);
    // A segment count of 0 is raised to 1, while the length count of 3 is taken as given.
    plane->SetSegments(0, 3);
    EXPECT_EQ(plane->GetWidthSegs(), 1);
    EXPECT_EQ(plane->GetLengthSegs(), 3);
    plane->SetSize(1, 2);
    // One notification for each of the two setter calls above.
    EXPECT_EQ(listener.changes, 2);
    // Dropping the last reference deletes the plane.
    listener.DeleteAllRefsFromMe();
}

}  // namespace
