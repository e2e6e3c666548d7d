#include <gtest/gtest.h>

#include "tests/support/scene_fixture.h"

namespace {

TEST(HostClasses, EveryObjectKindCanBeMadeThroughTheClassDirectory) {
    struct Case {
        SClass_ID sclass;
        Class_ID id;
    };
    const Case cases[] = {
        {GEOMOBJECT_CLASS_ID, triObjectClassID},   {GEOMOBJECT_CLASS_ID, polyObjectClassID},
        {GEOMOBJECT_CLASS_ID, patchObjectClassID}, {SHAPE_CLASS_ID, splineShapeClassID},
        {GEOMOBJECT_CLASS_ID, planeObjectClassID},
    };
    for (const Case& c : cases) {
        Object* obj = static_cast<Object*>(CreateInstance(c.sclass, c.id));
        ASSERT_NE(obj, nullptr) << c.id.PartA();
        EXPECT_EQ(obj->ClassID(), c.id);
        EXPECT_EQ(obj->SuperClassID(), c.sclass);
        EXPECT_EQ(obj->Eval(0).obj, obj);
        obj->DeleteThis();
    }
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
