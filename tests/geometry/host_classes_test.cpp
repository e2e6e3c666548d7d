/*
 * Makes host objects by superclass and class id and checks that they report both ids back and
 * evaluate to themselves. The parameterized test runs once per row of kClasses, and two plain
 * tests cover a class asked for under the wrong superclass and the emptiness of newly created
 * objects.
 */
#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "tests/support/scene_fixture.h"

namespace {

struct ClassCase {
    const char* name;
    SClass_ID sclass;
    Class_ID id;
};

const ClassCase kClasses[] = {
    {"tri", GEOMOBJECT_CLASS_ID, triObjectClassID},
    {"poly", GEOMOBJECT_CLASS_ID, polyObjectClassID},
    {"patch", GEOMOBJECT_CLASS_ID, patchObjectClassID},
    {"spline shape", SHAPE_CLASS_ID, splineShapeClassID},
    {"plane", GEOMOBJECT_CLASS_ID, planeObjectClassID},
};

class HostClassInTheDirectory : public testing::TestWithParam<ClassCase> {};

TEST_P(HostClassInTheDirectory, IsMadeOfItsClassAndSuperclass) {
    Object* obj = static_cast<Object*>(CreateInstance(GetParam().sclass, GetParam().id));
    // Fatal on null, because the lines below dereference the object.
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ClassID(), GetParam().id);
    EXPECT_EQ(obj->SuperClassID(), GetParam().sclass);
    EXPECT_EQ(obj->Eval(0).obj, obj);
    // No node holds this object, so the test ends its life itself, through DeleteThis.
    obj->DeleteThis();
}

INSTANTIATE_TEST_SUITE_P(EveryObjectKind, HostClassInTheDirectory, testing::ValuesIn(kClasses),
                         ByCaseName());

TEST(HostClasses, AClassIsNotFoundUnderAnotherSuperclass) {
    EXPECT_EQ(CreateInstance(SHAPE_CLASS_ID, triObjectClassID), nullptr);
}

TEST(HostClasses, TheCreateFunctionsGiveEmptyObjectsOfTheirKind) {
    TriObject* tri = CreateNewTriObject();
    EXPECT_EQ(tri->mesh.getNumVerts(), 0);
    EXPECT_EQ(tri->mesh.getNumFaces(), 0);
    tri->DeleteThis();
    PolyObject* poly = CreateEditablePolyObject();
    EXPECT_EQ(poly->mm.numv, 0);
    EXPECT_EQ(poly->mm.numf, 0);
    EXPECT_EQ(poly->ClassID(), polyObjectClassID);
    poly->DeleteThis();
}

}  // namespace
