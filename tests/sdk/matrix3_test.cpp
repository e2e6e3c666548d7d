#include "hostsdk/matrix3.h"

#include <gtest/gtest.h>

namespace {

// A rotation of 90 degrees about z with a scale of 2 and a move: every entry and every entry of
// its inverse is exact in 32-bit floats.
Matrix3 MovedTurnedScaled() {
    return Matrix3(Point3(0, 2, 0), Point3(-2, 0, 0), Point3(0, 0, 2), Point3(10, 20, 30));
}

TEST(Matrix3Test, PointTimesMatrixIsARowVectorWithTranslation) {
    const Point3 p = Point3(1, 2, 3) * MovedTurnedScaled();
    // x = 1*0 + 2*-2 + 3*0 + 10, y = 1*2 + 2*0 + 3*0 + 20, z = 3*2 + 30
    EXPECT_EQ(p, Point3(6, 22, 36));
}

TEST(Matrix3Test, InverseUndoesTheTransform) {
    const Matrix3 m = MovedTurnedScaled();
    const Matrix3 inv = Inverse(m);
    EXPECT_EQ(inv, Matrix3(Point3(0, -0.5f, 0), Point3(0.5f, 0, 0), Point3(0, 0, 0.5f),
                           Point3(-10, 5, -15)));
    EXPECT_EQ(Point3(6, 22, 36) * inv, Point3(1, 2, 3));
    EXPECT_TRUE((m * inv).IsIdentity());
}

TEST(Matrix3Test, ProductAppliesTheLeftMatrixFirst) {
    const Matrix3 moveThenScale = TransMatrix(Point3(1, 0, 0)) * ScaleMatrix(Point3(3, 3, 3));
    EXPECT_EQ(Point3(0, 0, 0) * moveThenScale, Point3(3, 0, 0));
    Matrix3 m;
    m.Translate(Point3(1, 0, 0));
    m.Scale(Point3(3, 3, 3));
    EXPECT_EQ(m, moveThenScale);
}

TEST(Matrix3Test, ASingularMatrixInvertsToTheIdentity) {
    Matrix3 flat = ScaleMatrix(Point3(1, 1, 0));
    EXPECT_TRUE(Inverse(flat).IsIdentity());
}

}  // namespace
